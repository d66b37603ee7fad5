#pragma once
// The allow-list of embedded controls: the only classes the container makes, each known by its
// class name and by the programmatic identifiers movies use for the control it stands in for.
// Nothing outside this list is ever made, whatever name a movie gives.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lf::activex {

struct ControlClass {
  std::string_view name;                  // the class the player makes
  std::vector<std::string_view> aliases;  // identifiers that name it too
  std::string_view becomes;               // what the movie gets, for the README's table
};

const std::vector<ControlClass>& AllowedClasses();

// The class that `name` stands for (class names and aliases, ignoring case) among `classes`.
std::optional<std::string> ClassNamed(const std::string& name, const std::vector<ControlClass>& classes);

// The class that shows the document at `path`, chosen by its MIME type (content first, then
// name); none when no allowed control shows that type.
std::optional<std::string> ClassForDocument(const std::string& path);
// The MIME type ClassForDocument decides on.
std::string MimeTypeOf(const std::string& path);

}  // namespace lf::activex
