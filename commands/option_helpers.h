// Option helpers every family of velmora-cli commands shares: the boxes and radio groups
// of a tab as options, dates, and the help texts that describe them.
//
//     const auto mode = radioOption<articles::DuplicateKey>(line, "--repetidos", kDuplicateChoices);
//     OptionHelp box{"--sin-crear", untickHelp("Crear registros faltantes")};
//     sheet::Date day = dateOption(line, "--fecha");   // today without the option
#pragma once

#include "commands/options.h"
#include "frame/user_port.h"
#include "sheet/values.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::cli {

struct OptionHelp {
    std::string name;  // "--encabezados"
    std::string text;  // the tab's own words
    bool takesValue = false;
    bool required = false;  // a run without it is a usage error
};

// --fecha DD/MM/AAAA, today without it; a text that is no such date is a usage error.
sheet::Date dateOption(const CommandLine& line);
// The same for another date option.
sheet::Date dateOption(const CommandLine& line, const std::string& option);

// A box ticked by default, taken off by its option.
std::string untickHelp(const char* box);

// The header box of the article tabs, whose caption differs from the places tab's.
inline const OptionHelp kArticleHeaderOption{"--encabezados", "El archivo tiene encabezados (la fila 1 no se lee)"};

// A name the options gave that the window's list does not hold.
void sayNotFound(UserPort& port, const std::string& what, const std::string& name);

// "a, b o c"
std::string alternatives(const std::vector<std::string>& values);

// The item of a radio group chosen by --name VALUE, VALUE being one of the group's own
// option values (one per item, in order); the group's default without it.
template <typename Choice>
Choice radioOption(const CommandLine& line, const std::string& name, const std::vector<std::string>& values) {
    auto value = line.value(name);
    if (!value) return Choice{};
    for (std::size_t i = 0; i < values.size(); ++i)
        if (*value == values[i]) return static_cast<Choice>(i);
    throw UsageError{name + " lleva " + alternatives(values) + ": " + *value};
}

std::string radioHelp(const char* group, const std::vector<std::string>& items, const std::vector<std::string>& values);

// `count` digits of text from `from` as a number; nothing when one is not a digit.
std::optional<int> digits(const std::string& text, std::size_t from, std::size_t count);

}  // namespace velmora::cli
