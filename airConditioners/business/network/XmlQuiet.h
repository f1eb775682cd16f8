#pragma once

struct _xmlXPathContext;

// libxml2 prints parse and XPath errors to stderr by default, and replies may carry
// secrets: every thread that touches libxml2 here silences it first.
namespace XmlQuiet {
void prepareThread();
void silence(_xmlXPathContext* context);
}  // namespace XmlQuiet
