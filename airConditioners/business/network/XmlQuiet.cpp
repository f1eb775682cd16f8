/*
 * Initialises libxml2 once per process and replaces its error output, per thread and per XPath
 * context, with handlers that discard everything.
 */
#include "XmlQuiet.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

#include <mutex>

namespace {

void dropStructured(void*, xmlErrorPtr) {}
void dropGeneric(void*, const char*, ...) {}

}  // namespace

void XmlQuiet::prepareThread()
{
    // Threads arriving together wait here until xmlInitParser has finished.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    // libxml2 keeps its error handlers per thread.
    thread_local bool silenced = false;
    if (!silenced) {
        xmlSetStructuredErrorFunc(nullptr, dropStructured);
        xmlSetGenericErrorFunc(nullptr, dropGeneric);
        silenced = true;
    }
}

void XmlQuiet::silence(xmlXPathContext* context)
{
    context->error = dropStructured;
    context->userData = nullptr;
}
