#pragma once

#include <curl/curl.h>

#include <string>
#include <thread>

// libcurl, opened the first time a web call needs it rather than by the dynamic loader at
// start-up: libcurl and the two dozen libraries it pulls in (its TLS stack, LDAP, SSH, Kerberos,
// IDN ...) would otherwise be mapped and relocated before the first screen, which makes no web
// call. The web code calls libcurl through the pointers here, never by name, so nothing of ours
// needs libcurl at link time.
//
// When the library cannot be opened, the pointers lead to stand-ins that make no handles (a
// transfer then fails like an unreachable server) and describe every code as the library's
// absence; the reason is logged once.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_url) url;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_setopt) multi_setopt;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;

    // Whether libcurl itself is behind the pointers (false: the stand-ins are).
    bool loaded = false;

    // The process's libcurl, opened and set up (curl_global_init) on the first call; any
    // thread. Never null.
    static const CurlLibrary& get();

    // Opens the library on a worker now, when a web call is near (the login form is up):
    // opening it maps and relocates some twenty libraries, work the turn that makes the call
    // would otherwise do on the main thread. Any thread; nothing happens when it is open.
    static void loadAhead();
    // The thread that opened the library; the default id while it is not open. Any thread.
    static std::thread::id openingThread();

    // The one test seam: the file name opened instead of libcurl's, so that a test can stand
    // in for a machine without it. Only before the first get(); production never calls it.
    static void setFileNameForTests(std::string name);
};
