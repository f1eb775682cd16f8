#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// The web view's pane for PDF documents, drawn by Qt PDF. It is built into a library of its
// own (libnorvo-air-pdf.so) that is loaded when the first document is shown, so that Qt PDF
// and the engine behind it stay out of the app's start. Reached through the entry points
// below, by name; every pane is a widget the caller owns.
namespace PdfPane {

inline constexpr const char* kLibraryName = "libnorvo-air-pdf.so";

// Called once the document was read: its page count, 0 when it cannot be read.
using Loaded = std::function<void(int pageCount)>;

// Entry points, by name.
inline constexpr const char* kMakeSymbol = "norvo_air_make_pdf_pane";
inline constexpr const char* kLoadSymbol = "norvo_air_load_pdf";
inline constexpr const char* kCloseSymbol = "norvo_air_close_pdf";
inline constexpr const char* kPageTextSymbol = "norvo_air_pdf_page_text";
inline constexpr const char* kFitToWidthSymbol = "norvo_air_pdf_fit_to_width";
using Make = QWidget* (*)(QWidget* parent);
// Shows the document of these bytes; loaded runs on the main thread, never before Load returns.
using Load = void (*)(QWidget* pane, const QByteArray& bytes, Loaded loaded);
using Close = void (*)(QWidget* pane);
using PageText = QString (*)(QWidget* pane, int page);
using FitToWidth = void (*)(QWidget* pane, bool fit);

// The entry point of that name, loading the library on first use; nullptr when it cannot be
// loaded (a broken install) or lacks it.
void* resolve(const char* symbol);

}  // namespace PdfPane
