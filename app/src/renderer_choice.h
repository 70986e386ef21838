#pragma once

#include <QtCore/QString>

#include <filesystem>
#include <optional>

class QGuiApplication;

namespace ridu::qt {

// Which scene-graph back-end draws the windows. Qt Quick's OpenGL back-end draws the whole window for every
// frame; on a software rasteriser (Mesa's llvmpipe, softpipe or swrast: no graphics driver) that costs a large
// part of a core while playing. The software back-end draws only what changed, at a few percent.
enum class Renderer {
  kQtDefault,  // nothing chosen here: Qt's own choice (the environment's, or OpenGL on a desktop platform)
  kOpenGl,
  kSoftware,
};

// What the choice is made from; every field is read before the first window exists, without loading a
// graphics driver (which costs about 100 ms with llvmpipe).
struct RendererFacts {
  QString qtQuickBackend;       // QT_QUICK_BACKEND (or QMLSCENE_DEVICE): Qt's own; when set, it stands
  bool qtRhiBackendSet = false;  // QSG_RHI_BACKEND is set: an OpenGL, Vulkan or null RHI was asked of Qt
  QString environment;          // RIDU_RENDERER: "software", "opengl" or "auto"
  QString setting;              // "renderer" in group "Graphics" of the settings file, the same values
  bool mesaForcedSoftware = false;  // LIBGL_ALWAYS_SOFTWARE is true: Mesa draws on the processor
  QString platform;             // QGuiApplication::platformName()
  // Whether OpenGL would reach a graphics driver: true or false when the display or the devices tell,
  // nullopt when this platform is not looked at. `evidence` says what was seen.
  std::optional<bool> graphicsDriver;
  QString evidence;
};

struct RendererChoice {
  Renderer renderer = Renderer::kQtDefault;
  QString description;  // one line for the operator: the renderer in use and why
};

// The choice, in this order: Qt's QT_QUICK_BACKEND or QSG_RHI_BACKEND when set; RIDU_RENDERER; the setting;
// software where OpenGL would run on a software rasteriser; else Qt's default (OpenGL). A value of
// RIDU_RENDERER or of the setting other than software, opengl or auto is named in the description and
// treated as auto.
RendererChoice ChooseRenderer(const RendererFacts& facts);

// Whether the devices under `root` ("/" on a real machine) hold a graphics driver that OpenGL can use from
// this process: a DRM render node (dev/dri/renderD*) that this user may open and whose kernel driver
// (sys/class/drm/renderD*/device/driver) is not the virtual vgem, or NVIDIA's own device (dev/nvidiactl).
// `evidence` gets what was found.
bool HasGraphicsDevice(const std::filesystem::path& root, QString* evidence);

// The facts of this process: environment, the settings file at `settingsPath`, and for the platform in use
// what the X server offers (xcb: DRI3, DRI2 or NVIDIA's GLX over a local socket) or the devices (Wayland,
// EGL on a framebuffer). Main thread, after the QGuiApplication exists.
RendererFacts ReadRendererFacts(const QString& settingsPath);

// Chooses from ReadRendererFacts, applies the choice to Qt Quick (before the first window is created) and keeps
// its description for the error log's header and for ReportRendererChoice. Main thread, once, after the
// QGuiApplication exists.
RendererChoice ApplyRendererChoice(const QString& settingsPath);

// Prints the description of the applied choice on standard error, once per process: when the main window has
// opened, so that a start that fails says only why it failed (the error log's header still names the renderer).
// Main thread.
void ReportRendererChoice();

}  // namespace ridu::qt
