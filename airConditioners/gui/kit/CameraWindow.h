#pragma once

#include <functional>

class QImage;
class QWidget;

// The camera picker's capture window on Qt Multimedia: a viewfinder with Take and Cancel. Built
// into the media library (see MediaLibrary) and reached through its entry points below.
namespace CameraWindow {

using Captured = std::function<void(const QImage& frame)>;
using Cancelled = std::function<void()>;

// Entry points of the media library, by name.
inline constexpr const char* kHasCameraSymbol = "norvo_air_has_camera";
inline constexpr const char* kMakeSymbol = "norvo_air_make_camera_window";
using HasCamera = bool (*)();
using Make = QWidget* (*)(QWidget* parent, Captured captured, Cancelled cancelled);

}  // namespace CameraWindow
