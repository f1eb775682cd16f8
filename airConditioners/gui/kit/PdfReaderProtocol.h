#pragma once

// What the PDF reader process (norvo-air-pdf-reader) and the app say to each other. The app
// writes the document's bytes to the reader's standard input and closes it; the reader answers
// on its standard output with the first line, then one record per page, then the end line:
//
//   "NORVO-PDF 1\n"
//   "P <width pt> <height pt> <text bytes> <png bytes>\n" <UTF-8 page text> <PNG of the page>
//   "E <page count>\n"
//
// or "X <reason>\n" when the document cannot be read. Anything else, a missing end line or an
// answer over the caps below is a document that cannot be read.
//
// The app's arguments say how the pages are drawn; only the first is needed:
//
//   <pane width px> <least letter height px> <zoom> <first page> <page count>
//
// One scale (pixels a point) serves the whole document: its written width takes the pane's
// width (blank margins cut off, never magnified more than kMostMagnification), or more where
// the body text's letters would otherwise be drawn lower than the least letter height (the
// pages are then wider than the pane), times the zoom; no picture is wider than
// kMaxRenderWidth. The same arguments always give the same pictures, so a page drawn again at
// another zoom is the first drawing at that size. Only the pages from the first page on, as
// many as the page count, are answered (the end line counts those).
namespace PdfReaderProtocol {

inline constexpr const char* kProgramName = "norvo-air-pdf-reader";
inline constexpr const char* kGreeting = "NORVO-PDF 1\n";

// Caps: pages read, pixels of one rendered page and bytes of the whole answer.
inline constexpr int kMaxPages = 60;
inline constexpr int kMaxRenderWidth = 2048;
inline constexpr double kMaxPageAspect = 6.0;  // height over width; taller pages are cut
inline constexpr int kMaxRenderHeight = int(kMaxRenderWidth * kMaxPageAspect);
inline constexpr long long kMaxAnswerBytes = 96LL * 1024 * 1024;
inline constexpr long long kMaxTextBytes = 1024 * 1024;
// The largest document the reader takes.
inline constexpr long long kMaxDocumentBytes = 32LL * 1024 * 1024;
// The most the written width is magnified to take the pane's width, and the most a page is
// drawn larger than that for its letters or a zoom.
inline constexpr double kMostMagnification = 2.0;
inline constexpr double kMostZoom = 4.0;

}  // namespace PdfReaderProtocol
