#pragma once

// What the PDF reader process (norvo-air-pdf-reader) and the app say to each other. The app
// writes the document's bytes to the reader's standard input and closes it; the reader answers
// on its standard output with the first line, then one record per page, then the end line:
//
//   "NORVO-PDF 1\n"
//   "P <width pt> <height pt> <text bytes> <png bytes>\n" <UTF-8 page text> <PNG of the page>
//   "E <page count>\n"
//
// or "X <reason>\n" when the document cannot be read. Pages are rendered at the pixel width the
// app passes as the only argument. Anything else, a missing end line or an answer over the
// caps below is a document that cannot be read.
namespace PdfReaderProtocol {

inline constexpr const char* kProgramName = "norvo-air-pdf-reader";
inline constexpr const char* kGreeting = "NORVO-PDF 1\n";

// Caps: pages read, pixels of one rendered page and bytes of the whole answer.
inline constexpr int kMaxPages = 60;
inline constexpr int kMaxRenderWidth = 2048;
inline constexpr double kMaxPageAspect = 6.0;  // height over width; taller pages are cut
inline constexpr long long kMaxAnswerBytes = 96LL * 1024 * 1024;
inline constexpr long long kMaxTextBytes = 1024 * 1024;
// The largest document the reader takes.
inline constexpr long long kMaxDocumentBytes = 32LL * 1024 * 1024;

}  // namespace PdfReaderProtocol
