#pragma once

#include "StandinReply.h"

#include <map>
#include <memory>
#include <string>

namespace cloudstandin {

class CloudStandin;

// The static pages of the cloud host under "/public/": the About pages and the help documents,
// read from a folder of our own pages, with the number of GETs that asked for each path. Tests
// may put other bytes, or a failure status, at any path.
class PublicPages {
public:
    static constexpr const char* kPrefix = "/public/";

    // The folder of pages that comes with the stand-in.
    static std::string defaultFolder();

    explicit PublicPages(CloudStandin& standin, std::string folder = defaultFolder());
    ~PublicPages();
    PublicPages(const PublicPages&) = delete;
    PublicPages& operator=(const PublicPages&) = delete;

    // Serves these bytes at the path ("/public/air/help_en.pdf") instead of the folder's file.
    void setPage(const std::string& path, std::string body, std::string contentType);
    // Answers GETs of the path with this reply (a failure status, a dropped connection, a
    // delay), until cleared.
    void script(const std::string& path, StandinReply reply);
    void clearScripts();

    // How many GETs asked for the path since the start or the last clearHits().
    int hits(const std::string& path) const;
    int totalHits() const;
    void clearHits();

private:
    struct State;
    CloudStandin& m_standin;
    std::shared_ptr<State> m_state;
};

}  // namespace cloudstandin
