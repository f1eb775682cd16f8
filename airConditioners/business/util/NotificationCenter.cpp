/*
 * Keeps observers by name and calls them on the posting thread. Each registration is one shared
 * entry in a multimap under the center's mutex; a post copies the matching entries out and runs
 * the callbacks with no lock held, so a callback may itself post, add or remove. The entry's own
 * mutex guards the record of which threads are inside its callback. Removal unlinks the entry
 * first, then switches it off and waits for those threads. The center's mutex and an entry's mutex
 * are not held together.
 */
#include "NotificationCenter.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <thread>

struct NotificationCenter::Entry {
    Token token = 0;
    std::string name;
    const void* owner = nullptr;
    Callback callback;

    // Guards active and running: a delivery registers itself here before calling back,
    // and retiring waits until no other thread is inside the callback.
    std::mutex mutex;
    std::condition_variable idle;
    bool active = true;
    // One element per call in progress, so a thread appears twice when a callback posts its own
    // name again.
    std::vector<std::thread::id> running;
};

namespace {
bool parseInteger(const std::string& text, long long& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    // from_chars skips neither blanks nor a plus, hence the steps above. The number must reach the
    // end of the text: " +42" gives 42, while "42 ", "4x" and a value too big for long long fail.
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}
}  // namespace

std::string Notification::text(const std::string& key) const
{
    const auto it = userInfo.find(key);
    if (it == userInfo.end())
        return {};
    if (const auto* s = std::get_if<std::string>(&it->second))
        return *s;
    if (const auto* i = std::get_if<long long>(&it->second))
        return std::to_string(*i);
    // Of the three payload types only raw bytes are left here; they are copied unchanged, zero
    // bytes included.
    const auto& bytes = std::get<std::vector<unsigned char>>(it->second);
    return std::string(bytes.begin(), bytes.end());
}

long long Notification::integer(const std::string& key, long long fallback) const
{
    const auto it = userInfo.find(key);
    if (it == userInfo.end())
        return fallback;
    if (const auto* i = std::get_if<long long>(&it->second))
        return *i;
    if (const auto* s = std::get_if<std::string>(&it->second)) {
        long long value = 0;
        return parseInteger(*s, value) ? value : fallback;
    }
    return fallback;
}

bool Notification::has(const std::string& key) const
{
    return userInfo.find(key) != userInfo.end();
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter instance;
    return instance;
}

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, const void* owner,
                                                          Callback callback)
{
    auto entry = std::make_shared<Entry>();
    entry->name = name;
    entry->owner = owner;
    entry->callback = std::move(callback);
    std::lock_guard lock(m_mutex);
    // The token is set before the entry becomes reachable through the map. Counting starts at 1,
    // so 0 matches no registered observer.
    entry->token = m_nextToken++;
    m_byName.emplace(name, entry);
    return entry->token;
}

void NotificationCenter::removeObserver(Token token)
{
    // Keeps the entry alive once it is erased, so that retire() can wait outside m_mutex; a
    // callback still running may need that mutex to finish.
    std::shared_ptr<Entry> found;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_byName.begin(); it != m_byName.end(); ++it) {
            if (it->second->token == token) {
                found = it->second;
                m_byName.erase(it);
                break;
            }
        }
    }
    if (found)
        retire(found);
}

// A null owner matches every observer that was registered without one.
void NotificationCenter::removeObserversOf(const void* owner)
{
    std::vector<std::shared_ptr<Entry>> found;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_byName.begin(); it != m_byName.end();) {
            if (it->second->owner == owner) {
                found.push_back(it->second);
                it = m_byName.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& entry : found)
        retire(entry);
}

// Call it without m_mutex and without any lock the callback may take, since it blocks until other
// threads have left the callback.
void NotificationCenter::retire(const std::shared_ptr<Entry>& entry)
{
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(entry->mutex);
    // Turns away deliveries that already hold this entry in their snapshot but have not entered it
    // yet.
    entry->active = false;
    // A callback that removes its own observer must not wait for itself.
    entry->idle.wait(lock, [&] {
        return std::all_of(entry->running.begin(), entry->running.end(),
                           [&](std::thread::id id) { return id == self; });
    });
}

void NotificationCenter::post(const std::string& name, const void* object, UserInfo userInfo)
{
    std::vector<std::shared_ptr<Entry>> snapshot;
    {
        std::lock_guard lock(m_mutex);
        // Equal keys keep insertion order, so observers are called in the order they registered.
        const auto range = m_byName.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            snapshot.push_back(it->second);
    }
    if (snapshot.empty())
        return;
    const Notification notification{name, object, std::move(userInfo)};
    const auto self = std::this_thread::get_id();
    for (const auto& entry : snapshot) {
        {
            std::lock_guard lock(entry->mutex);
            if (!entry->active)
                continue;  // removed by an earlier observer of this same delivery
            entry->running.push_back(self);
        }
        // A destructor does the sign-off so that a throwing callback is also recorded as finished;
        // otherwise retire() would wait forever. The exception still ends the loop, and later
        // observers are not called.
        struct Leave {
            Entry& entry;
            std::thread::id self;
            ~Leave()
            {
                {
                    std::lock_guard lock(entry.mutex);
                    // Erases one occurrence only: an outer call of the same callback on this
                    // thread stays recorded.
                    entry.running.erase(std::find(entry.running.begin(), entry.running.end(), self));
                }
                entry.idle.notify_all();
            }
        } leave{*entry, self};
        entry->callback(notification);
    }
}
