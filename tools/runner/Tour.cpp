/*
 * Turns the text of a tour into a list of TourCommand, stopping at the first line that is wrong.
 * parse cuts the text into lines and takes the verb off each; the rest goes through splitArguments
 * and then to parseCommand or parseDemoFlags, while a push goes to parsePush uncut. The helpers
 * report failure by returning false with a reason, to which parse adds the line's number and
 * source, and read adds the path. Arguments are checked here, so a mistake near the end of a tour
 * is reported before any of its commands is returned.
 */
#include "tools/runner/Tour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/NSURL.h"
#include "platform/foundation/Value.h"

namespace {

constexpr double kLongestWait = 3600;   // an hour of the app's time is more than any tour needs
constexpr size_t kLongestName = 100;

// A carriage return counts as blank, so lines ending in \r\n read the same as lines ending in \n.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Splits a command's arguments into words and quoted texts, in order. A quoted text keeps its
// quotes off and its escapes undone; quoted marks which words were quoted.
bool splitArguments(std::string_view text, std::vector<std::string>& words, std::vector<bool>& quoted,
                    std::string& error) {
    // words and quoted grow together, one entry each per argument, since the callers index both
    // with the same number. The arguments "Say \"hi\"" now give the words Say "hi" and now, marked
    // true and false. An empty pair of quotes still gives a word, an empty one marked as quoted.
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        if (text[i] != '"') {
            const size_t start = i;
            while (i < text.size() && !isBlank(text[i])) {
                if (text[i] == '"') {
                    error = "a quote inside a word";
                    return false;
                }
                ++i;
            }
            words.emplace_back(text.substr(start, i - start));
            quoted.push_back(false);
            continue;
        }
        std::string word;
        bool closed = false;
        for (++i; i < text.size(); ++i) {
            if (text[i] == '\\') {
                if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\')) {
                    error = "a backslash that is not \\\" or \\\\";
                    return false;
                }
                // Steps over the backslash and takes the character after it, so an escaped quote
                // is added to the word instead of closing it.
                word += text[++i];
            } else if (text[i] == '"') {
                closed = true;
                ++i;
                break;
            } else {
                word += text[i];
            }
        }
        if (!closed) {
            error = "a text without its closing quote";
            return false;
        }
        // A closing quote must be followed by a blank or the end, so "a"b is refused instead of
        // being read as two arguments.
        if (i < text.size() && !isBlank(text[i])) {
            error = "something right after a closing quote";
            return false;
        }
        words.push_back(std::move(word));
        quoted.push_back(true);
    }
    return true;
}

// The empty word is refused first because strtod would stop at its end at once and it would pass
// as 0. The end check refuses words read in part, such as 1-2, and the character set refuses forms
// strtod accepts, such as 1e3. value may be written even when the result is false.
bool number(const std::string& word, double& value) {
    if (word.empty()) return false;
    char* end = nullptr;
    value = std::strtod(word.c_str(), &end);
    return *end == '\0' && std::isfinite(value) &&
           word.find_first_not_of("0123456789.-+") == std::string::npos;   // no hex, no exponent, no "inf"
}

// With no '/' among the characters and no '.' in front, a shot's name can be neither a path nor
// "..". Flags are checked with dotsAllowed false.
bool plainName(const std::string& name, bool dotsAllowed = true) {
    if (name.empty() || name.size() > kLongestName || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || (dotsAllowed && c == '.');
        if (!plain) return false;
    }
    return true;
}

// The flags a "demo-flags" line names, or false with why it names none. A flag is one of the
// comma-separated words of PLUMORA_DEMO_FLAGS, so it holds no comma and no blank.
bool parseDemoFlags(const std::vector<std::string>& args, const std::vector<bool>& quoted,
                    std::vector<std::string>& flags, std::string& why) {
    const bool plain = !args.empty() && std::ranges::none_of(quoted, [](bool q) { return q; }) &&
                       std::ranges::all_of(args, [](const std::string& flag) { return plainName(flag, false); });
    if (!plain) {
        why = "demo-flags takes the names of flags, of letters, digits, '-' and '_'";
        return false;
    }
    // Appended, not assigned, so several demo-flags lines add up.
    flags.insert(flags.end(), args.begin(), args.end());
    return true;
}

// One line's command, or false with why it is none.
bool parseCommand(const std::string& verb, const std::vector<std::string>& args, const std::vector<bool>& quoted,
                  TourCommand& command, std::string& why) {
    // Reads exactly count unquoted numbers that must be the last arguments. For tap at 10 20 the
    // call is numbers(1, 2, xy) and the size must be 3, so a missing or extra word fails before
    // anything is indexed.
    auto numbers = [&](size_t from, size_t count, double* out) {
        if (args.size() != from + count) return false;
        for (size_t i = 0; i < count; ++i) {
            if (quoted[from + i] || !number(args[from + i], out[i])) return false;
        }
        return true;
    };
    if (verb == "tap") {
        // The quotes decide the meaning: tap "at" looks for the text at, while an unquoted at must
        // be followed by a point.
        if (args.size() == 1 && quoted[0]) {
            command.kind = TourCommand::Kind::TapText;
            command.text = args[0];
            if (command.text.empty()) {
                why = "an empty text matches nothing";
                return false;
            }
            return true;
        }
        double xy[2];
        if (!args.empty() && args[0] == "at" && !quoted[0] && numbers(1, 2, xy)) {
            command.kind = TourCommand::Kind::TapAt;
            command.point = CGPointMake(xy[0], xy[1]);
            return true;
        }
        why = "tap takes a text in quotes, or \"at\" and two numbers";
        return false;
    }
    if (verb == "type") {
        // An empty text is accepted here, unlike in tap.
        if (args.size() == 1 && quoted[0]) {
            command.kind = TourCommand::Kind::Type;
            command.text = args[0];
            return true;
        }
        why = "type takes one text in quotes";
        return false;
    }
    if (verb == "key") {
        if (args.size() == 1 && !quoted[0] && args[0] == "return") {
            command.kind = TourCommand::Kind::Key;
            command.text = args[0];
            return true;
        }
        why = "key takes the name of a key: return";
        return false;
    }
    if (verb == "drag") {
        double points[4];
        if (numbers(0, 4, points)) {
            command.kind = TourCommand::Kind::Drag;
            command.point = CGPointMake(points[0], points[1]);
            command.to = CGPointMake(points[2], points[3]);
            return true;
        }
        why = "drag takes four numbers: from x and y, to x and y";
        return false;
    }
    if (verb == "wait") {
        double seconds = 0;
        // Both ends are allowed, so wait 0 and wait 3600 are valid.
        if (numbers(0, 1, &seconds) && seconds >= 0 && seconds <= kLongestWait) {
            command.kind = TourCommand::Kind::Wait;
            command.seconds = seconds;
            return true;
        }
        why = "wait takes a number of seconds from 0 to 3600";
        return false;
    }
    if (verb == "shot") {
        if (args.size() == 1 && !quoted[0] && plainName(args[0])) {
            command.kind = TourCommand::Kind::Shot;
            command.text = args[0];
            return true;
        }
        why = "shot takes a name of letters, digits, '-', '_' and '.' that does not begin with '.'";
        return false;
    }
    if (verb == "open") {
        if (args.size() == 1 && quoted[0] && NSURL::URLWithString(args[0])) {
            command.kind = TourCommand::Kind::Open;
            command.text = args[0];
            return true;
        }
        why = "open takes one address in quotes";
        return false;
    }
    // push is in the list although it is not handled here: parse gives it to parsePush before it
    // gets this far.
    why = "no such command (tap, type, key, drag, wait, shot, open, push)";
    return false;
}

// A push's payload is the rest of its line as written: JSON is full of quotes, which a quoted text
// would have to escape one by one.
bool parsePush(std::string_view rest, TourCommand& command, std::string& why) {
    rest = trimmed(rest);
    constexpr std::string_view kTapped = "tapped";
    // "tapped" counts only as a whole word with a blank after it. Without the blank, as in
    // tapped{"a":1}, it stays in front of the payload and the JSON check below refuses the line.
    if (rest.starts_with(kTapped) && rest.size() > kTapped.size() && isBlank(rest[kTapped.size()])) {
        command.tapped = true;
        rest = trimmed(rest.substr(kTapped.size()));
    }
    // Parsed just to check it; the command keeps the payload as text, and an array or a bare value
    // is refused.
    if (!Value::JSONObjectWithData(rest).isDictionary()) {
        why = "push takes a JSON object, optionally after \"tapped\"";
        return false;
    }
    command.kind = TourCommand::Kind::Push;
    command.text = std::string(rest);
    return true;
}

}  // namespace

std::optional<Tour> Tour::parse(std::string_view text, std::string& error) {
    Tour tour;
    int lineNumber = 0;
    // A last line without a newline ends at text.size(), which sets start one past it and ends the
    // loop. For "a\nb", of size 3, start goes 0, 2, 4. An empty text is one blank line and gives a
    // tour with no commands.
    for (size_t start = 0; start <= text.size();) {
        ++lineNumber;
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;

        TourCommand command;
        // Blank lines and comments are counted too, so the number matches what an editor shows.
        command.line = lineNumber;
        command.source = std::string(line);
        const size_t verbEnd = std::min(line.find_first_of(" \t"), line.size());
        const std::string verb(line.substr(0, verbEnd));
        std::vector<std::string> args;
        std::vector<bool> quoted;
        std::string why;
        // Must come before splitArguments, which would refuse JSON such as {"a":1} for its quotes
        // inside a word.
        if (verb == "push") {
            if (!parsePush(line.substr(verbEnd), command, why)) {
                error = command.where() + ": " + why;
                return std::nullopt;
            }
            tour.commands_.push_back(std::move(command));
            continue;
        }
        if (verb == "demo-flags") {
            // What the demo starts with holds for the whole tour, so it is read at its top.
            if (!tour.commands_.empty()) {
                why = "demo-flags comes before the first command";
            } else if (splitArguments(line.substr(verbEnd), args, quoted, why) &&
                       parseDemoFlags(args, quoted, tour.demoFlags_, why)) {
                // The flags are already in the tour and the line is no command, so commands_ stays
                // empty and another demo-flags line may follow.
                continue;
            }
            error = command.where() + ": " + why;
            return std::nullopt;
        }
        // parseCommand runs only when the split succeeded, so why holds the reason of the step
        // that failed.
        if (!splitArguments(line.substr(verbEnd), args, quoted, why) || !parseCommand(verb, args, quoted, command, why)) {
            error = command.where() + ": " + why;
            return std::nullopt;
        }
        tour.commands_.push_back(std::move(command));
    }
    return tour;
}

std::optional<Tour> Tour::read(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "the tour " + path + " cannot be read";
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    std::string parseError;
    auto tour = parse(contents.str(), parseError);
    if (!tour) error = path + ", " + parseError;
    return tour;
}
