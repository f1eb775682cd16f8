#pragma once

#include <functional>

class QImage;
class QWidget;

// The camera's live picture on Qt Multimedia, built into the media library (see MediaLibrary)
// and reached through its entry points below. The capture window around it, with its buttons
// and their texts from the app's string tables, is the app's own (CameraWindow).
namespace CameraViewfinder {

using Captured = std::function<void(const QImage& frame)>;
// Takes a picture: the frame reaches the Captured given when the viewfinder was made.
using Take = std::function<void()>;

// Entry points of the media library, by name.
inline constexpr const char* kHasCameraSymbol = "norvo_air_has_camera";
inline constexpr const char* kMakeSymbol = "norvo_air_make_camera_viewfinder";
using HasCamera = bool (*)();
// The first camera's live picture, a child of parent, and in *take what takes a picture with
// it; nullptr (and *take left as it was) when there is no camera.
using Make = QWidget* (*)(QWidget* parent, Captured captured, Take* take);

}  // namespace CameraViewfinder
