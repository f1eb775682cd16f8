#pragma once

#include <chrono>

// What the page reader process (norvo-air-page-reader) and the app say to each other. The app
// writes one request (PageReaderRequest, a Qt data stream) to the reader's standard input and
// closes it; the reader lays the page out as the page view would, on a thread of its own, then
// draws all of it, screen after screen, on another thread, whose fonts are as cold as the
// screen thread's may be for anything but the common letters of the app's own font (started
// ahead of its page, the reader warms both threads up on them). When all of the page's first
// drawing stays within the bound of one screen, no screen can hold the screen's thread longer;
// past it, each screen is drawn a second time, so that what the first drawing cost more than the
// second (fonts looked for, glyphs drawn for the first time) is known. The longest any one screen
// can hold the screen's thread is then at most what every screen's first drawing cost more, and
// the dearest screen's second drawing. It answers with one line on its standard output:
//
//   "NORVO-PAGE 1\n" then
//   "V <shown> <layout ms> <drawing ms> <screen ms>\n"
//                                            laid out and drawn within the bounds; <shown> is
//                                            "page", "text" (its plain text, the page past the
//                                            layout's counted bounds) or "nothing"; <screen ms>
//                                            the longest one screen may hold a cold thread
//   "O <layout|drawing|screen>\n"            past the bound of processor time of that step, or
//                                            one screen past the bound of a screen's drawing
//   "X <reason>\n"                           the request cannot be read
//
// The bounds are processor time of the thread at work, so a busy machine does not refuse a
// page that an idle one shows. The reader never writes anything else; a process that ends
// without one of these lines (a crash, a limit of the system's) refused the page as well.
namespace PageReaderProtocol {

inline constexpr const char* kProgramName = "norvo-air-page-reader";
inline constexpr const char* kGreeting = "NORVO-PAGE 1\n";
inline constexpr unsigned kRequestMagic = 0x4e504731;  // "NPG1"
// The argument that names the app's font to the reader (a Qt data stream of it, in base64).
inline constexpr const char* kFontArgument = "--font";

// The processor time a page's layout may take: it is done again on the page view's thread once
// the reader cleared the page.
inline constexpr std::chrono::milliseconds kLayoutBound{2000};
// The longest the drawing of any one screen of the page may hold the screen's thread, however
// cold its fonts: a jump to the end of the page may ask for any screen first.
inline constexpr std::chrono::milliseconds kScreenDrawingBound{150};
// The processor time the drawing of the whole page may take in the reader (a costly page's screens
// are drawn twice there, as a cold thread and as a warm one draws them).
inline constexpr std::chrono::milliseconds kWholeDrawingBound{2000};

// Caps of a request: the page's text, its style sheet, the pictures it names, the screen.
inline constexpr long long kMaxContentBytes = 4LL * 1024 * 1024;
inline constexpr long long kMaxStyleSheetBytes = 64 * 1024;
inline constexpr int kMaxPictures = 2000;
inline constexpr int kMaxScreenSide = 4096;
inline constexpr double kMaxPixelRatio = 4;
// The longest answer read.
inline constexpr int kMaxAnswerBytes = 256;

}  // namespace PageReaderProtocol
