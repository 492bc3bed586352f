/*
 * Builds the HTML help page of the automation objects from the registry's dispatch tables. It
 * starts with a contents list of every class that has a table. Each such class then gets a table
 * of its members with number, kind, arguments and result type. The page ends with the event
 * generator's events and the registry's enumerations. Member, parameter, event and enumeration
 * names go through escaped before entering the markup.
 */
#include "app/automation/AutomationReference.h"

#include "platform/automation/ClassInfo.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/TypeInfo.h"

#include <string>
#include <vector>

namespace app::automation {

namespace pa = platform::automation;

namespace {

// Replaces the five characters that have meaning in HTML with entities, so "a<b" becomes "a&lt;b".
// Every other byte, including those of UTF-8 text, passes through unchanged.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The type as a script declares it.
const char* basicType(pa::ParamType type)
{
    // The value and reference forms share one name because argument shows by-reference passing
    // separately. Void gives an empty string, which the page prints as none.
    switch (type) {
    case pa::ParamType::Void:
        return "";
    case pa::ParamType::Short:
    case pa::ParamType::ShortRef:
        return "Integer";
    case pa::ParamType::Long:
    case pa::ParamType::LongRef:
        return "Long";
    case pa::ParamType::Float:
    case pa::ParamType::FloatRef:
        return "Single";
    case pa::ParamType::Double:
    case pa::ParamType::DoubleRef:
        return "Double";
    case pa::ParamType::Bool:
        return "Boolean";
    case pa::ParamType::Bstr:
        return "String";
    case pa::ParamType::Variant:
        return "Variant";
    case pa::ParamType::Dispatch:
        return "Object";
    }
    // Reached only for a value outside the enumerators listed above.
    return "Variant";
}

std::string argument(const pa::ParamDescription& param)
{
    const std::string name = escaped(param.name);
    // A by-value argument reads as "name As type", e.g. "count As Long".
    if (!pa::isByReference(param.type))
        return "<code>" + name + " As " + basicType(param.type) + "</code>";
    // A by-reference argument is an array's first element (or a variable for one value); the
    // member reads or fills the elements from there on.
    if (param.size == "1")
        return "<code>" + name + " As " + basicType(param.type) +
               "</code> (a variable, passed by reference)";
    // Any other size string is printed as the minimum element count, or "?" when the table gives
    // none. For example, size "n" on a DoubleRef reads "an array of Double, at least n elements".
    return "<code>" + name + "(0)</code>: an array of " + basicType(param.type) + ", at least <b>" +
           escaped(param.size.empty() ? "?" : param.size) + "</b> elements from the one passed";
}

std::string arguments(const std::vector<pa::ParamDescription>& params)
{
    std::string out;
    for (const pa::ParamDescription& param : params)
        out += (out.empty() ? "" : ", ") + argument(param);
    // A member with no parameters shows "none" in the arguments column.
    return out.empty() ? "none" : out;
}

std::string kind(const pa::MemberSignature& member, const pa::DispatchTable& table)
{
    // A method is never marked read-only. For a property, the description found by dispid decides:
    // one without a put accessor adds ", read-only", and a missing description adds nothing.
    if (member.kind == pa::MemberKind::Method)
        return "method";
    std::string text =
        member.kind == pa::MemberKind::IndexedProperty ? "indexed property" : "property";
    const pa::MemberDescription* description = table.member(member.dispid);
    if (description && !description->put)
        text += ", read-only";
    return text;
}

// Whether a member of the class takes a column, a row or a sheet.
bool takesCells(const pa::DispatchTable& table)
{
    // Lowercases each parameter name by hand (ASCII letters only) and looks for col, row or sheet
    // anywhere in it. So "Column", "rowCount" or "SheetIndex" all count, and one matching
    // parameter in any member is enough.
    for (const pa::MemberSignature& member : pa::signaturesOf(table))
        for (const pa::ParamDescription& param : member.params) {
            std::string name;
            for (const char c : param.name)
                name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (name.find("col") != std::string::npos || name.find("row") != std::string::npos ||
                name.find("sheet") != std::string::npos)
                return true;
        }
    return false;
}

} // namespace

std::string automationReferencePage(const pa::ClassRegistry& registry)
{
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Automation "
        "objects reference - Harlune Help</title><link rel=\"stylesheet\" "
        "href=\"style.css\"></head>\n<body>\n"
        "<nav><a href=\"index.html\">Contents</a><a href=\"keywords.html\">Index</a><a "
        "href=\"scripts.html\">Scripts</a><a href=\"automation.html\">Automation</a></nav>\n"
        "<h1>Automation objects reference</h1>\n"
        "<p>Every object a <a href=\"scripts.html\">script</a> makes with "
        "<code>CreateObject</code>, or an <a href=\"automation.html\">outside program</a> asks "
        "for, with its members in the order of their numbers (DISPIDs): the same list "
        "<code>harlune-automation --describe NAME</code> prints, made from the program's own "
        "tables. A member that takes an array takes its first element, as in "
        "<code>data.GetSampleSpectrum 0, spectrum(0)</code>; the array must hold at least the "
        "elements named, counted from the one passed, or the member answers False and "
        "touches nothing.</p>\n<ul class=\"words\">\n";
    // Only classes that the registry has a dispatch table for are kept. harluneClasses' order sets
    // the order of both the contents list and the sections.
    std::vector<const pa::ClassInfo*> served;
    for (const pa::ClassInfo& info : pa::harluneClasses())
        if (registry.dispatchTable(info))
            served.push_back(&info);
    for (const pa::ClassInfo* info : served)
        page += std::string("<li><a href=\"#") + info->progId + "\"><code>" + info->progId +
                "</code></a></li>\n";
    // The events and enumerations anchors always follow the class links.
    page += "<li><a href=\"#events\">events</a></li>\n<li><a "
            "href=\"#enumerations\">enumerations</a></li>\n</ul>\n";

    for (const pa::ClassInfo* info : served) {
        // served holds only classes whose table lookup was non-null, so the registry's answer is
        // dereferenced here without a check.
        const pa::DispatchTable& table = *registry.dispatchTable(*info);
        page +=
            std::string("<h2 id=\"") + info->progId + "\"><code>" + info->progId + "</code></h2>\n";
        // The grid objects number cells as the user sees them, not as the grid stores them.
        if (info->group == pa::ClassGroup::Grid && takesCells(table))
            page += "<p>Columns, rows and sheets are counted from 1: column 1, row 1 is the top "
                    "left cell of a sheet, and sheet 1 the first sheet.</p>\n";
        page += "<table>\n<tr><th>number</th><th>member</th><th>kind</th>"
                "<th>arguments</th><th>result</th></tr>\n";
        // One row per member, in signaturesOf's order. A Void result prints as none.
        for (const pa::MemberSignature& member : pa::signaturesOf(table)) {
            const std::string result = basicType(member.result);
            page += "<tr><td>" + std::to_string(member.dispid) + "</td><td><code>" +
                    escaped(member.name) + "</code></td><td>" + kind(member, table) + "</td><td>" +
                    arguments(member.params) + "</td><td>" + (result.empty() ? "none" : result) +
                    "</td></tr>\n";
        }
        page += "</table>\n";
    }

    page += "<h2 id=\"events\">Events</h2>\n<p>A script handles them as "
            "<code>Sub EventGenerator_NAME(arguments)</code>.</p>\n<table>\n<tr><th>number</th>"
            "<th>event</th><th>arguments</th></tr>\n";
    // Events come from the event generator's interface, not from the registry, and have no result
    // column.
    for (const pa::MemberSignature& event : pa::eventGeneratorEventsInterface().members)
        page += "<tr><td>" + std::to_string(event.dispid) + "</td><td><code>" +
                escaped(event.name) + "</code></td><td>" + arguments(event.params) + "</td></tr>\n";
    page += "</table>\n<h2 id=\"enumerations\">Enumerations</h2>\n<table>\n<tr><th>name</th>"
            "<th>values</th></tr>\n";
    // Each enumeration's pairs are printed as "name = value" in the order they are stored,
    // comma-separated in one cell.
    for (const pa::EnumDescription& e : registry.enumerations()) {
        std::string values;
        for (const auto& [name, value] : e.values)
            values += (values.empty() ? "" : ", ") + std::string("<code>") + escaped(name) + " = " +
                      std::to_string(value) + "</code>";
        page += "<tr><td><code>" + escaped(e.name) + "</code></td><td>" + values + "</td></tr>\n";
    }
    // Closes the last table and the document; the page is returned whole as one string.
    page += "</table>\n</body>\n</html>\n";
    return page;
}

} // namespace app::automation
