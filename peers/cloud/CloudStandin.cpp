/*
 * Turns each HTTP request into a reply: the body is parsed, the request is recorded, and a
 * one-time script, a standing script or a registered handler supplies the answer. Requests outside
 * the service prefix go to the page handlers instead. One mutex guards the handler maps, the
 * scripts and the record. Handlers are copied out under it and called after it is released.
 */
#include "CloudStandin.h"

#include "StandinHttpServer.h"

#include <pugixml.hpp>

namespace cloudstandin {

namespace {

// Copies an element and its nested elements recursively; attributes are not kept. A class element
// holding an id element with the text 7 becomes a field "class" with empty text and one child "id"
// with the text "7".
StandinField readField(const pugi::xml_node& node)
{
    StandinField field;
    field.name = node.name();
    field.text = node.text().get();
    for (auto child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            field.children.push_back(readField(child));
    return field;
}

// A body that is not well-formed XML, an empty one included, returns before parsed, element and
// fields are set. The caller goes on with such a request, which is still recorded and routed by
// its path.
void parseBody(RecordedRequest& recorded)
{
    pugi::xml_document document;
    const auto result = document.load_buffer(recorded.body.data(), recorded.body.size(), pugi::parse_default,
                                             pugi::encoding_utf8);
    if (!result)
        return;
    const auto root = document.document_element();
    if (!root)
        return;
    recorded.parsed = true;
    recorded.element = root.name();
    for (auto child = root.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            recorded.fields.push_back(readField(child));
}

// Drop and Silence select their own action, while other kinds keep the response's default one.
// Status, content type and body are filled in whatever the kind.
HttpResponse toResponse(const StandinReply& reply, const std::string& requestElement)
{
    HttpResponse response;
    response.delay = reply.delay();
    switch (reply.kind()) {
    case StandinReply::Kind::Drop: response.action = HttpResponse::Action::Drop; break;
    case StandinReply::Kind::Silence: response.action = HttpResponse::Action::Silence; break;
    default: break;
    }
    response.status = reply.status();
    response.contentType = reply.contentType();
    response.body = reply.body(requestElement);
    return response;
}

}  // namespace

CloudStandin::CloudStandin()
    : m_server(std::make_unique<StandinHttpServer>([this](const HttpRequest& request) { return handle(request); }))
{
}

// m_server is declared before the mutex and the maps, so it is destroyed after them. Stopping it
// here keeps a late request from reaching members that are already gone.
CloudStandin::~CloudStandin() { stop(); }

bool CloudStandin::start(const std::string& host, std::uint16_t port)
{
    m_host = host;
    return m_server->start(host, port);
}

void CloudStandin::stop() { m_server->stop(); }

std::uint16_t CloudStandin::port() const { return m_server->port(); }

std::uint64_t CloudStandin::connectionsOpened() const { return m_server->connectionsOpened(); }
std::size_t CloudStandin::connectionsOpen() const { return m_server->connectionsOpen(); }

std::string CloudStandin::baseAddress() const { return "http://" + m_host + ":" + std::to_string(port()); }

std::string CloudStandin::address(const std::string& operationPath) const
{
    // The prefix ends with a slash, so the operation path must not begin with one:
    // "userauth/login" gives the base address followed by "/domix/webservice/userauth/login".
    return baseAddress() + kServicePrefix + operationPath;
}

void CloudStandin::addOperation(const std::string& path, OperationHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_operations[path] = std::move(handler);
}

void CloudStandin::removeOperation(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_operations.erase(path);
}

void CloudStandin::addPages(const std::string& prefix, OperationHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_pages[prefix] = std::move(handler);
}

void CloudStandin::removePages(const std::string& prefix)
{
    std::lock_guard lock(m_mutex);
    m_pages.erase(prefix);
}

void CloudStandin::script(const std::string& path, StandinReply reply)
{
    std::lock_guard lock(m_mutex);
    // Replaces an earlier script for the path and, unlike operator[], does not need a
    // default-constructed reply.
    m_scripts.insert_or_assign(path, std::move(reply));
}

void CloudStandin::scriptOnce(const std::string& path, StandinReply reply)
{
    std::lock_guard lock(m_mutex);
    // Replies queue up per path and are used in the order they were added, one per request.
    m_onceScripts[path].push_back(std::move(reply));
}

void CloudStandin::clearScripts()
{
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
    m_onceScripts.clear();
}

std::vector<RecordedRequest> CloudStandin::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t CloudStandin::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool CloudStandin::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The count covers requests since the last clearRequests(), and a count already reached
    // returns at once. The predicate is checked under the lock, so spurious wake-ups do no harm.
    return m_recorded.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

void CloudStandin::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

CloudStandin::OperationHandler CloudStandin::operation(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_operations.find(path);
    return found == m_operations.end() ? OperationHandler() : found->second;
}

RecordedRequest CloudStandin::requestFor(const std::string& operationPath, const std::string& body)
{
    RecordedRequest request;
    request.method = "POST";
    request.target = kServicePrefix + operationPath;
    request.operation = operationPath;
    request.body = body;
    parseBody(request);
    return request;
}

std::optional<StandinReply> CloudStandin::replay(const RecordedRequest& request)
{
    // An empty handler tests false, which is how an unregistered path shows. The handler is a
    // copy, so it runs without the lock held.
    const OperationHandler handler = operation(request.operation);
    if (!handler)
        return std::nullopt;
    return handler(request);
}

HttpResponse CloudStandin::handle(const HttpRequest& request)
{
    RecordedRequest recorded;
    recorded.connection = request.connection;
    recorded.method = request.method;
    recorded.target = request.target;
    recorded.rawHeader = request.rawHeader;
    recorded.body = request.body;
    const std::string prefix = kServicePrefix;
    // A target equal to the bare prefix leaves the operation empty and is therefore treated as a
    // page request below.
    if (request.target.compare(0, prefix.size(), prefix) == 0)
        recorded.operation = request.target.substr(prefix.size());
    parseBody(recorded);

    std::optional<StandinReply> reply;
    OperationHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before any reply is chosen, so unknown paths are recorded too, and
        // waitForRequests() can return while the handler has yet to run.
        m_requests.push_back(recorded);
        m_recorded.notify_all();
        if (!recorded.operation.empty()) {
            auto once = m_onceScripts.find(recorded.operation);
            // A used-up queue stays in the map as an empty deque, hence the second test. The
            // one-time reply is moved out; the standing script below is copied because it has to
            // answer again.
            if (once != m_onceScripts.end() && !once->second.empty()) {
                reply = std::move(once->second.front());
                once->second.pop_front();
            } else if (auto scripted = m_scripts.find(recorded.operation); scripted != m_scripts.end()) {
                reply = scripted->second;
            } else if (auto operation = m_operations.find(recorded.operation); operation != m_operations.end()) {
                handler = operation->second;
            }
        } else {
            // With "/public/" and "/public/img/" registered, "/public/img/a.png" goes to the
            // second. Starting from 0 means that an empty prefix never matches.
            std::size_t longest = 0;
            for (const auto& [prefix, pages] : m_pages)
                if (prefix.size() > longest && request.target.compare(0, prefix.size(), prefix) == 0) {
                    longest = prefix.size();
                    handler = pages;
                }
        }
    }
    if (!reply && handler)
        reply = handler(recorded);  // outside the lock: handlers may use the stand-in
    if (!reply)
        reply = StandinReply::raw("no such operation", 404, "text/plain");
    return toResponse(*reply, recorded.element);
}

}  // namespace cloudstandin
