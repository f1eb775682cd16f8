/*
 * Keeps one process-wide table from interface name to maker; registering fills it, and loading
 * looks the name up and runs the maker with the owner.
 */
#include "VLKXibViewUtils.h"

#include "util/Log.h"

#include <QHash>
#include <QWidget>

namespace {

QHash<QString, VLKXibViewUtils::Maker>& interfaces()
{
    // Built on first use, so a maker registered during static initialisation finds it ready.
    static QHash<QString, VLKXibViewUtils::Maker> makers;
    return makers;
}

}  // namespace

void VLKXibViewUtils::registerInterface(const QString& name, Maker maker)
{
    interfaces().insert(name, std::move(maker));
}

QWidget* VLKXibViewUtils::loadViewFromXibNamed(const QString& name, QObject* owner)
{
    const auto found = interfaces().constFind(name);
    if (found == interfaces().constEnd() || !*found) {
        Log::warn("no interface named %s", name.toUtf8().constData());
        return nullptr;
    }
    return (*found)(owner);
}

void VLKXibViewUtils::discard(QWidget* view)
{
    Log::warn("interface made a view of another class");
    delete view;
}
