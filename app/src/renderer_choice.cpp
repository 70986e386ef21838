/*
 * Decides whether Qt Quick draws through OpenGL, through its software back-end or as Qt itself
 * prefers. ReadRendererFacts collects the environment, the setting and the signs of a graphics
 * driver; ChooseRenderer turns those facts alone into a choice and a sentence explaining it.
 * ApplyRendererChoice runs both, passes the choice to QQuickWindow and stores the sentence, which
 * ReportRendererChoice prints later. Keeping the decision apart from the reading means that it can
 * be exercised with made-up facts.
 */
#include "renderer_choice.h"

#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <system_error>

#include "error_log.h"

namespace ridu::qt {

namespace {

const char* const kEnvironmentVariable = "RIDU_RENDERER";
const char* const kSettingKey = "Graphics/renderer";

// Mesa's reading of a boolean variable: 1, true, y and yes, in any case, are true.
bool MesaTrue(const QByteArray& value) {
  const QByteArray lower = value.trimmed().toLower();
  return lower == "1" || lower == "true" || lower == "y" || lower == "yes";
}

// An operator's request: software, opengl or auto (also empty); nullopt for anything else.
std::optional<Renderer> Requested(const QString& value) {
  const QString lower = value.trimmed().toLower();
  if (lower == "software") return Renderer::kSoftware;
  if (lower == "opengl") return Renderer::kOpenGl;
  if (lower.isEmpty() || lower == "auto") return Renderer::kQtDefault;
  return std::nullopt;
}

QString Named(Renderer renderer) { return renderer == Renderer::kSoftware ? "Qt Quick's software back-end" : "OpenGL"; }

#if QT_CONFIG(xcb)
bool HasExtension(xcb_connection_t* connection, const char* name) {
  const xcb_query_extension_cookie_t cookie =
      xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name);
  // Waits for the server's answer. The reply is allocated for the caller, hence the free below,
  // which also accepts null; a null reply, as after a connection error, counts as an absent
  // extension.
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
  const bool present = reply != nullptr && reply->present != 0;
  std::free(reply);
  return present;
}

// Mesa draws with the graphics driver on X only when the X server hands it the device (DRI3, which passes a
// file descriptor and so needs a local socket, or DRI2), or with NVIDIA's driver (its GLX extension); an X
// server without them (Xvfb, Xvnc, a remote desktop's, one over the network) leaves it llvmpipe.
std::optional<bool> XServerDriver(QString* evidence) {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  // Unknown, not false: ChooseRenderer then leaves the matter to Qt instead of falling back to
  // software.
  if (connection == nullptr) return std::nullopt;
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int socket = xcb_get_file_descriptor(connection);
  // The address of this end of the socket has the same family as the connection, so anything but
  // AF_UNIX means TCP. If getsockname fails, the extensions below decide.
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.ss_family != AF_UNIX) {
    *evidence = "the X server is reached over the network";
    return false;
  }
  // The first extension found ends the search, so the order affects only which name the evidence
  // gives.
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"}) {
    if (HasExtension(connection, name)) {
      *evidence = QString("the X server offers %1").arg(name);
      return true;
    }
  }
  *evidence = "the X server offers no DRI3, DRI2 or NVIDIA GLX: no graphics driver";
  return false;
}
#endif

}  // namespace

RendererChoice ChooseRenderer(const RendererFacts& facts) {
  // Any name but software gives kQtDefault, since Renderer has no value for other back-ends; the
  // description still carries the name.
  if (!facts.qtQuickBackend.isEmpty()) {
    if (facts.qtQuickBackend == "software") {
      return {Renderer::kSoftware, "Renderer: Qt Quick's software back-end, as QT_QUICK_BACKEND asks."};
    }
    return {Renderer::kQtDefault,
            QString("Renderer: Qt Quick's back-end \"%1\", as QT_QUICK_BACKEND asks.").arg(facts.qtQuickBackend)};
  }
  if (facts.qtRhiBackendSet) {
    return {Renderer::kQtDefault, "Renderer: the graphics interface that QSG_RHI_BACKEND asks of Qt."};
  }

  // Gathers a note for each value that was not understood. With RIDU_RENDERER=vulkan and the
  // setting software, the software back-end is chosen and its description ends with the note on
  // vulkan.
  QString ignored;
  const auto request = [&ignored](const QString& value, const QString& source) {
    const std::optional<Renderer> renderer = Requested(value);
    if (!renderer) {
      // arg with two values fills both places in one pass, so a %1 typed by the operator is not
      // taken for a placeholder.
      ignored += QString(" (%1 \"%2\" is not software, opengl or auto: ignored)").arg(source, value);
    }
    return renderer.value_or(Renderer::kQtDefault);
  };
  const Renderer fromEnvironment = request(facts.environment, kEnvironmentVariable);
  // auto does not override the setting, it only passes the decision on: RIDU_RENDERER=auto with
  // the setting opengl gives OpenGL. An accepted environment value returns here, before the
  // setting is looked at.
  if (fromEnvironment != Renderer::kQtDefault) {
    return {fromEnvironment, QString("Renderer: %1, as %2 asks.").arg(Named(fromEnvironment), kEnvironmentVariable)};
  }
  const Renderer fromSetting = request(facts.setting, QString("the setting %1").arg(kSettingKey));
  if (fromSetting != Renderer::kQtDefault) {
    return {fromSetting,
            QString("Renderer: %1, as the setting %2 asks%3.").arg(Named(fromSetting), kSettingKey, ignored)};
  }

  const QString force = QString(" %1=opengl or the setting %2=opengl forces OpenGL").arg(kEnvironmentVariable,
                                                                                         kSettingKey);
  // Tested before the driver, because this variable makes Mesa draw on the processor even where a
  // graphics device is present.
  if (facts.mesaForcedSoftware) {
    return {Renderer::kSoftware,
            "Renderer: Qt Quick's software back-end: OpenGL would draw on the processor (LIBGL_ALWAYS_SOFTWARE);" +
                force + ignored + "."};
  }
  // The comparison with false matters: an empty optional equals neither false nor true, so an
  // unknown driver passes this test and the next and ends at Qt's default. Negating the optional
  // would treat unknown as no driver.
  if (facts.graphicsDriver == false) {
    return {Renderer::kSoftware,
            QString("Renderer: Qt Quick's software back-end: OpenGL would draw on the processor (%1);")
                    .arg(facts.evidence) +
                force + ignored + "."};
  }
  if (facts.graphicsDriver == true) {
    return {Renderer::kOpenGl, QString("Renderer: OpenGL (%1)%2.").arg(facts.evidence, ignored)};
  }
  return {Renderer::kQtDefault,
          QString("Renderer: Qt's default for the \"%1\" platform%2.").arg(facts.platform, ignored)};
}

bool HasGraphicsDevice(const std::filesystem::path& root, QString* evidence) {
  std::error_code error;
  if (std::filesystem::exists(root / "dev/nvidiactl", error)) {
    *evidence = "NVIDIA's driver";
    return true;
  }
  QString refused;
  // With the error_code a missing dev/dri gives an empty range instead of an exception, and the
  // result is "no graphics device".
  for (const auto& entry : std::filesystem::directory_iterator(root / "dev/dri", error)) {
    const std::string name = entry.path().filename().string();
    // Keeps only names that begin with renderD: renderD128 is examined, card0 is skipped.
    if (name.rfind("renderD", 0) != 0) continue;
    const std::filesystem::path driverLink = root / "sys/class/drm" / name / "device/driver";
    // The driver's name is the last part of the link's target: a link ending in drivers/i915 gives
    // i915. When the link cannot be read the name is empty, and the node still counts, as "driver
    // unknown".
    const std::string driver = std::filesystem::read_symlink(driverLink, error).filename().string();
    // vgem is a virtual device for buffer sharing: Mesa draws on it with llvmpipe.
    if (driver == "vgem") continue;
    const QString node = QString("%1 (%2)").arg(QString::fromStdString(name),
                                                driver.empty() ? QString("driver unknown") : QString::fromStdString(driver));
    // A node this user may not open does not end the search, as another may be usable; the last
    // one refused is named if none is.
    if (access(entry.path().c_str(), R_OK | W_OK) != 0) {
      refused = node;
      continue;
    }
    *evidence = "graphics device " + node;
    return true;
  }
  *evidence = refused.isEmpty() ? QString("no graphics device") : "this user may not open " + refused;
  return false;
}

RendererFacts ReadRendererFacts(const QString& settingsPath) {
  RendererFacts facts;
  facts.qtQuickBackend = qEnvironmentVariable("QT_QUICK_BACKEND");
  if (facts.qtQuickBackend.isEmpty()) facts.qtQuickBackend = qEnvironmentVariable("QMLSCENE_DEVICE");
  facts.qtRhiBackendSet = !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
  facts.environment = qEnvironmentVariable(kEnvironmentVariable);
  // A missing file or key gives an empty string, which Requested reads as auto.
  facts.setting = QSettings(settingsPath, QSettings::IniFormat).value(kSettingKey).toString();
  facts.mesaForcedSoftware = MesaTrue(qgetenv("LIBGL_ALWAYS_SOFTWARE"));
  facts.platform = QGuiApplication::platformName();
  // On other platforms, or in a build without xcb support, graphicsDriver stays empty.
  if (facts.platform == "xcb") {
#if QT_CONFIG(xcb)
    facts.graphicsDriver = XServerDriver(&facts.evidence);
#endif
  } else if (facts.platform.startsWith("wayland") || facts.platform.startsWith("eglfs")) {
    facts.graphicsDriver = HasGraphicsDevice("/", &facts.evidence);
  }
  return facts;
}

namespace {

// The line of the choice made by ApplyRendererChoice, until ReportRendererChoice prints it.
std::string& ChosenLine() {
  static std::string line;
  return line;
}

}  // namespace

RendererChoice ApplyRendererChoice(const QString& settingsPath) {
  const RendererFacts facts = ReadRendererFacts(settingsPath);
  const RendererChoice choice = ChooseRenderer(facts);
  // Qt's own variables stand: a back-end set here would take precedence over them.
  if (facts.qtQuickBackend.isEmpty() && !facts.qtRhiBackendSet) {
    // kQtDefault matches neither line, so Qt's own selection is left untouched.
    if (choice.renderer == Renderer::kSoftware) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (choice.renderer == Renderer::kOpenGl) QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
  }
  ErrorLog::SetRendererLine(choice.description.toStdString());
  ChosenLine() = choice.description.toStdString();
  return choice;
}

void ReportRendererChoice() {
  static bool reported = false;
  // The flag is set only once there is a line to print, so a call made before ApplyRendererChoice
  // does not use up the single report.
  if (reported || ChosenLine().empty()) return;
  reported = true;
  std::cerr << ChosenLine() << std::endl;
}

}  // namespace ridu::qt
