/*
 * Answers GETs under one path prefix from three sources in a fixed order: a scripted reply, a page
 * set in memory, then a file in the folder. The registered handler and the public methods work on
 * one shared State, whose mutex guards the counters and both maps. The handler holds its own
 * reference to State and does not touch the PublicPages object.
 */
#include "PublicPages.h"

#include "CloudStandin.h"

#include <fstream>
#include <mutex>
#include <sstream>

#ifndef AIR_STANDIN_PUBLIC_DIR
#error "AIR_STANDIN_PUBLIC_DIR must name the folder of the stand-in's pages"
#endif

namespace cloudstandin {

namespace {

// The match is case-sensitive and looks at the text after the last dot: "a.pdf" gives
// application/pdf, while "a.PDF" falls through to application/octet-stream.
std::string contentTypeOf(const std::string& path)
{
    const auto dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    if (extension == "htm" || extension == "html")
        return "text/html; charset=utf-8";
    if (extension == "pdf")
        return "application/pdf";
    if (extension == "png")
        return "image/png";
    return "application/octet-stream";
}

// The path without query or fragment; empty when it climbs out of the folder.
std::string safePath(const std::string& target)
{
    std::string path = target.substr(0, target.find_first_of("?#"));
    // Compares whole segments, so "/public/../x" is refused but "/public/a..b" passes. The bound
    // includes path.size() so that an empty last segment, after a trailing slash, still ends the
    // loop through the break.
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = path.find('/', start);
        const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (segment == "..")
            return {};
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return path;
}

}  // namespace

struct PublicPages::State {
    std::string folder;
    mutable std::mutex mutex;
    std::map<std::string, int> hits;
    std::map<std::string, std::pair<std::string, std::string>> pages;  // path -> body, content type
    std::map<std::string, StandinReply> scripts;

    StandinReply answer(const RecordedRequest& request)
    {
        const std::string path = safePath(request.target);
        if (request.method != "GET")
            return StandinReply::raw("method not allowed", 405, "text/plain");
        if (path.empty())
            return StandinReply::raw("not found", 404, "text/plain");
        std::lock_guard lock(mutex);
        // Counted before the lookup, so a scripted failure or a missing file is a hit too, but a
        // refused method or path is not. The key has no query: "/public/a.htm?x=1" counts for
        // "/public/a.htm".
        ++hits[path];
        if (const auto scripted = scripts.find(path); scripted != scripts.end())
            return scripted->second;
        if (const auto page = pages.find(path); page != pages.end())
            return StandinReply::raw(page->second.first, 200, page->second.second);
        // Drops "/public" but keeps the slash after it: the prefix has 8 characters, so substr(7)
        // turns "/public/air/a.pdf" into "/air/a.pdf". The path must therefore start with the
        // prefix.
        std::ifstream file(folder + path.substr(std::string(kPrefix).size() - 1), std::ios::binary);
        if (!file)
            return StandinReply::raw("not found", 404, "text/plain");
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return StandinReply::raw(bytes.str(), 200, contentTypeOf(path));
    }
};

std::string PublicPages::defaultFolder()
{
    return AIR_STANDIN_PUBLIC_DIR;
}

PublicPages::PublicPages(CloudStandin& standin, std::string folder)
    : m_standin(standin), m_state(std::make_shared<State>())
{
    m_state->folder = std::move(folder);
    auto state = m_state;
    standin.addPages(kPrefix, [state](const RecordedRequest& request) { return state->answer(request); });
}

PublicPages::~PublicPages() { m_standin.removePages(kPrefix); }

void PublicPages::setPage(const std::string& path, std::string body, std::string contentType)
{
    std::lock_guard lock(m_state->mutex);
    m_state->pages[path] = {std::move(body), std::move(contentType)};
}

void PublicPages::script(const std::string& path, StandinReply reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->scripts.insert_or_assign(path, std::move(reply));
}

// Pages from setPage and the hit counts stay, so a path goes back to its set page or its file.
void PublicPages::clearScripts()
{
    std::lock_guard lock(m_state->mutex);
    m_state->scripts.clear();
}

// Takes the path without query or fragment, as answer() stores it; a path not asked for gives 0
// and adds no entry.
int PublicPages::hits(const std::string& path) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->hits.find(path);
    return found == m_state->hits.end() ? 0 : found->second;
}

int PublicPages::totalHits() const
{
    std::lock_guard lock(m_state->mutex);
    int total = 0;
    for (const auto& [path, count] : m_state->hits)
        total += count;
    return total;
}

void PublicPages::clearHits()
{
    std::lock_guard lock(m_state->mutex);
    m_state->hits.clear();
}

}  // namespace cloudstandin
