// Loaded into the program under test with LD_PRELOAD by the tests that run it as a child process. Once the
// program's event loop runs and a window shows, it waits two seconds for the windows that follow (messages,
// notices), writes every visible top-level window to standard error, then closes them as a user would:
// first the windows that carry a text (messages and notices), then the others. The program then ends as it
// does when the user closes it.
//
// Lines written: "window: <title>" per window, followed by "text: <text>" for a window with a text.

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr int kPollMs = 250;
constexpr int kSettleTicks = 8;  // two seconds after the first window shows

// A window's own "text", or that of the root item of a view (the notices are views of a message item).
QVariant TextOf(const QWindow* window) {
    const QVariant own = window->property("text");
    if (own.isValid()) return own;
    if (const auto* view = qobject_cast<const QQuickView*>(window)) {
        if (const QQuickItem* root = view->rootObject()) return root->property("text");
    }
    return {};
}

bool HasText(const QWindow* window) { return TextOf(window).isValid(); }

QList<QWindow*> VisibleWindows() {
    QList<QWindow*> visible;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) visible.push_back(window);
    }
    return visible;
}

void Report(const QList<QWindow*>& windows) {
    for (const QWindow* window : windows) {
        // A QML window may declare a "title" of its own over the window's.
        std::fprintf(stderr, "window: %s\n", window->property("title").toString().toUtf8().constData());
        if (HasText(window)) {
            std::fprintf(stderr, "text: %s\n", TextOf(window).toString().toUtf8().constData());
        }
    }
    std::fflush(stderr);
}

void StartWatching() {
    auto* timer = new QTimer(QCoreApplication::instance());
    auto ticks = std::make_shared<int>(-1);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, ticks] {
        const QList<QWindow*> windows = VisibleWindows();
        if (*ticks < 0) {
            if (!windows.isEmpty()) *ticks = 0;
            return;
        }
        if (++*ticks == kSettleTicks) {
            Report(windows);
            for (QWindow* window : windows) {
                if (HasText(window)) window->close();
            }
        } else if (*ticks > kSettleTicks) {
            timer->stop();
            for (QWindow* window : windows) window->close();
        }
    });
    timer->start(kPollMs);
}

struct Starter {
    Starter() {
        std::thread([] {
            for (int i = 0; i < 1200; ++i) {
                if (QCoreApplication* app = QCoreApplication::instance()) {
                    QMetaObject::invokeMethod(app, &StartWatching, Qt::QueuedConnection);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }).detach();
    }
};

const Starter starter;

}  // namespace
