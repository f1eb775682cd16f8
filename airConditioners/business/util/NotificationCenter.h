#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

// One payload value: a text, an integer (serial numbers, socket numbers) or raw bytes (reports).
using NotificationValue = std::variant<std::string, long long, std::vector<unsigned char>>;
using UserInfo = std::map<std::string, NotificationValue>;

struct Notification {
    std::string name;
    const void* object = nullptr;  // the poster, for observers that filter by sender
    UserInfo userInfo;

    // Text of a key, or the empty text when absent; an integer reads as its decimal text.
    std::string text(const std::string& key) const;
    // Integer of a key, or the fallback when absent; a text is read as decimal.
    long long integer(const std::string& key, long long fallback = 0) const;
    bool has(const std::string& key) const;
};

// Process-wide publish/subscribe by name. Delivery is synchronous on the posting thread.
// Observers may be added or removed from any thread, also from inside a delivery; once
// removeObserver() returns, the callback is not running on another thread and never runs again.
class NotificationCenter {
public:
    using Token = std::uint64_t;
    using Callback = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // owner groups observers for removeObserversOf(); it may be nullptr.
    Token addObserver(const std::string& name, const void* owner, Callback callback);
    void removeObserver(Token token);
    void removeObserversOf(const void* owner);

    void post(const std::string& name, const void* object = nullptr, UserInfo userInfo = {});

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

private:
    struct Entry;
    void retire(const std::shared_ptr<Entry>& entry);

    std::mutex m_mutex;
    Token m_nextToken = 1;
    std::multimap<std::string, std::shared_ptr<Entry>> m_byName;
};
