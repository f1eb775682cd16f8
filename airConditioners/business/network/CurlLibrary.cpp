#include "CurlLibrary.h"

#include "util/GlobalQueue.h"
#include "util/Log.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace {

// The run-time name of libcurl's current interface (the one curl.h describes).
constexpr const char* kLibraryFileName = "libcurl.so.4";

std::string& fileName()
{
    static std::string name = kLibraryFileName;
    return name;
}

// Stand-ins for a machine without libcurl: nothing is made, so every web call ends where a
// handle is missing, as a failed transfer.
CURLcode noGlobalInit(long) { return CURLE_FAILED_INIT; }
void noFree(void*) {}
CURLU* noUrl() { return nullptr; }
CURLUcode noUrlSet(CURLU*, CURLUPart, const char*, unsigned int) { return CURLUE_OUT_OF_MEMORY; }
void noUrlCleanup(CURLU*) {}
curl_slist* noSlistAppend(curl_slist*, const char*) { return nullptr; }
void noSlistFreeAll(curl_slist*) {}
CURL* noEasyInit() { return nullptr; }
CURLcode noEasySetopt(CURL*, CURLoption, ...) { return CURLE_FAILED_INIT; }
CURLcode noEasyGetinfo(CURL*, CURLINFO, ...) { return CURLE_FAILED_INIT; }
void noEasyCleanup(CURL*) {}
const char* noEasyStrerror(CURLcode) { return "the web library libcurl could not be loaded"; }
CURLM* noMultiInit() { return nullptr; }
CURLMcode noMultiSetopt(CURLM*, CURLMoption, ...) { return CURLM_BAD_HANDLE; }
CURLMcode noMultiHandle(CURLM*, CURL*) { return CURLM_BAD_HANDLE; }
CURLMcode noMultiPerform(CURLM*, int* running)
{
    *running = 0;
    return CURLM_BAD_HANDLE;
}
CURLMcode noMultiPoll(CURLM*, curl_waitfd*, unsigned int, int, int*) { return CURLM_BAD_HANDLE; }
CURLMcode noMultiWakeup(CURLM*) { return CURLM_BAD_HANDLE; }
CURLMsg* noMultiInfoRead(CURLM*, int*) { return nullptr; }
CURLMcode noMultiCleanup(CURLM*) { return CURLM_BAD_HANDLE; }

CurlLibrary absent()
{
    CurlLibrary library{};
    library.global_init = noGlobalInit;
    library.free = noFree;
    library.url = noUrl;
    library.url_set = noUrlSet;
    // Its URL handle is const in newer curl.h than others.
    library.url_get = [](auto*, CURLUPart, char**, unsigned int) { return CURLUE_OUT_OF_MEMORY; };
    library.url_cleanup = noUrlCleanup;
    library.slist_append = noSlistAppend;
    library.slist_free_all = noSlistFreeAll;
    library.easy_init = noEasyInit;
    library.easy_setopt = noEasySetopt;
    library.easy_getinfo = noEasyGetinfo;
    library.easy_cleanup = noEasyCleanup;
    library.easy_strerror = noEasyStrerror;
    library.multi_init = noMultiInit;
    library.multi_setopt = noMultiSetopt;
    library.multi_add_handle = noMultiHandle;
    library.multi_remove_handle = noMultiHandle;
    library.multi_perform = noMultiPerform;
    library.multi_poll = noMultiPoll;
    library.multi_wakeup = noMultiWakeup;
    library.multi_info_read = noMultiInfoRead;
    library.multi_cleanup = noMultiCleanup;
    return library;
}

// Every function or none: a libcurl too old for one of them is as good as missing.
bool resolve(void* handle, CurlLibrary& library)
{
    bool complete = true;
    const auto take = [&](auto& slot, const char* name) {
        void* symbol = ::dlsym(handle, name);
        if (!symbol) {
            Log::error("libcurl has no %s: web calls fail", name);
            complete = false;
            return;
        }
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    take(library.global_init, "curl_global_init");
    take(library.free, "curl_free");
    take(library.url, "curl_url");
    take(library.url_set, "curl_url_set");
    take(library.url_get, "curl_url_get");
    take(library.url_cleanup, "curl_url_cleanup");
    take(library.slist_append, "curl_slist_append");
    take(library.slist_free_all, "curl_slist_free_all");
    take(library.easy_init, "curl_easy_init");
    take(library.easy_setopt, "curl_easy_setopt");
    take(library.easy_getinfo, "curl_easy_getinfo");
    take(library.easy_cleanup, "curl_easy_cleanup");
    take(library.easy_strerror, "curl_easy_strerror");
    take(library.multi_init, "curl_multi_init");
    take(library.multi_setopt, "curl_multi_setopt");
    take(library.multi_add_handle, "curl_multi_add_handle");
    take(library.multi_remove_handle, "curl_multi_remove_handle");
    take(library.multi_perform, "curl_multi_perform");
    take(library.multi_poll, "curl_multi_poll");
    take(library.multi_wakeup, "curl_multi_wakeup");
    take(library.multi_info_read, "curl_multi_info_read");
    take(library.multi_cleanup, "curl_multi_cleanup");
    return complete;
}

// OpenSSL's own set-up, as its header gives it; libcurl's TLS stack is reached the same way as
// libcurl, never by name.
using OpensslInitCrypto = int (*)(std::uint64_t options, const void* settings);
constexpr std::uint64_t kOpensslInitNoAtExit = 0x00080000;  // OPENSSL_INIT_NO_ATEXIT

// Keeps the process's end from tearing OpenSSL down. By default OpenSSL's first set-up registers
// an exit handler that frees its tables; when libcurl is opened on a worker and the process ends
// meanwhile, that handler frees the tables the worker's set-up is still filling, and a transfer
// still running on a worker at the end would meet the same. The memory goes with the process.
// Must come before libcurl's own set-up, which is OpenSSL's first; a libcurl on another TLS
// stack maps no libcrypto, and nothing is done.
void keepOpensslUpToTheEnd()
{
    void* crypto = ::dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!crypto)
        return;
    if (auto init = reinterpret_cast<OpensslInitCrypto>(::dlsym(crypto, "OPENSSL_init_crypto"));
        !init || init(kOpensslInitNoAtExit, nullptr) != 1)
        Log::warn("OpenSSL's set-up without an exit handler failed: its exit-time clean-up stays");
    ::dlclose(crypto);  // libcurl keeps it mapped
}

CurlLibrary open()
{
    // Kept open for the life of the process: handles and the global set-up live as long.
    void* handle = ::dlopen(fileName().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        Log::error("cannot load %s, web calls fail: %s", fileName().c_str(), why ? why : "unknown reason");
        return absent();
    }
    CurlLibrary library{};
    if (!resolve(handle, library))
        return absent();
    keepOpensslUpToTheEnd();
    if (library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        Log::error("libcurl's global set-up failed: web calls fail");
        return absent();
    }
    library.loaded = true;
    return library;
}

}  // namespace

namespace {
std::atomic<bool> g_opened{false};
std::thread::id g_openingThread;  // written before g_opened is set, read after
}  // namespace

const CurlLibrary& CurlLibrary::get()
{
    static std::once_flag once;
    static CurlLibrary library;
    std::call_once(once, [] {
        library = open();
        g_openingThread = std::this_thread::get_id();
        g_opened.store(true, std::memory_order_release);
    });
    return library;
}

void CurlLibrary::loadAhead()
{
    if (!g_opened.load(std::memory_order_acquire))
        GlobalQueue::async([] { get(); });
}

std::thread::id CurlLibrary::openingThread()
{
    return g_opened.load(std::memory_order_acquire) ? g_openingThread : std::thread::id();
}

void CurlLibrary::setFileNameForTests(std::string name)
{
    fileName() = std::move(name);
}
