#include "sdk/logging/Categories.h"

#include <memory>
#include <unordered_map>

namespace Lumenor::FilteredLogger {

CallerName CallerName::Parse(std::string_view fn) {
    CallerName out;
    // Drop the "[with T = ...]" tail of templates.
    if (auto with = fn.find(" [with "); with != std::string_view::npos) fn = fn.substr(0, with);
    std::string text(fn);
    // One spelling for unnamed namespaces, without parentheses that look like a parameter list.
    for (std::string_view anon : {std::string_view("(anonymous namespace)")}) {
        for (auto p = text.find(anon); p != std::string::npos; p = text.find(anon))
            text.replace(p, anon.size(), "{anonymous}");
    }
    // The parameter list: the first '(' outside template arguments that does not belong to
    // "operator()".
    std::size_t open = std::string::npos;
    int angle = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') {
            if (i >= 8 && text.compare(i - 8, 8, "operator") == 0) continue;
            ++angle;
        } else if (c == '>') {
            if (angle > 0) --angle;
        } else if (c == '(' && angle == 0) {
            if (i >= 8 && text.compare(i - 8, 8, "operator") == 0 && i + 1 < text.size() &&
                text[i + 1] == ')') {
                ++i;
                continue;
            }
            open = i;
            break;
        }
    }
    std::string_view head = std::string_view(text).substr(0, open == std::string::npos ? text.size() : open);
    // The qualified name follows the return type: after the last blank outside <...>.
    std::size_t start = 0;
    angle = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++angle;
        else if (c == '>' && angle > 0)
            --angle;
        else if (c == ' ' && angle == 0)
            start = i + 1;
    }
    head = head.substr(start);
    while (!head.empty() && (head.front() == '*' || head.front() == '&')) head.remove_prefix(1);

    // Segments split at "::", template arguments removed, unnamed namespaces skipped.
    std::vector<std::string> segments;
    std::string current;
    angle = 0;
    for (std::size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') {
            ++angle;
            continue;
        }
        if (c == '>') {
            if (angle > 0) --angle;
            continue;
        }
        if (angle > 0) continue;
        if (c == ':' && i + 1 < head.size() && head[i + 1] == ':') {
            if (!current.empty() && current != "{anonymous}") segments.push_back(current);
            current.clear();
            ++i;
            continue;
        }
        current += c;
    }
    if (!current.empty() && current != "{anonymous}") segments.push_back(current);
    if (segments.empty()) return out;

    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i) out.dotted += '.';
        out.dotted += segments[i];
        if (segments.size() >= 3) out.ends.push_back(static_cast<std::uint16_t>(out.dotted.size()));
        if (i + 2 == segments.size()) out.className = out.dotted;
    }
    // Without a namespace (Class::Method) the only category is the class name; a free function
    // outside any namespace gives its own name.
    if (segments.size() < 3) out.ends.push_back(static_cast<std::uint16_t>(segments[0].size()));
    return out;
}

void Categories::Generate(const std::source_location& caller, std::string_view skippedClass1,
                          std::string_view skippedClass2) {
    const char* fn = caller.function_name();
    if (!fn || !*fn) return;
    thread_local std::unordered_map<const char*, std::unique_ptr<CallerName>> cache;
    auto& slot = cache[fn];
    if (!slot) slot = std::make_unique<CallerName>(CallerName::Parse(fn));
    const CallerName& name = *slot;
    if (name.ends.empty() || name.className == skippedClass1 || name.className == skippedClass2) return;
    generated_ = &name;
    present_ = true;
}

}  // namespace Lumenor::FilteredLogger
