#pragma once

#include <cstdint>
#include <string>

// The help map: which page of the HTML help shows the topic of a help context. A dialog's or a
// property page's context is its template id plus HID_BASE_RESOURCE, a window's the resource id
// of its document template plus that base, a command's its id plus HID_BASE_COMMAND. A context
// without a page of its own is mapped to the page that describes the area it belongs to.

// The page ("spectrum.html", with "#section" where a section is the topic) of a context;
// "index.html" (the contents) for 0 and for a context the map does not know.
std::string helpTopicPage(uint32_t contextId);
