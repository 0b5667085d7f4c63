#include "tools/demo_service/DemoData.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::optional<nlohmann::ordered_json> readJSON(const std::filesystem::path& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path.string() + " cannot be read";
        return std::nullopt;
    }
    std::ostringstream text;
    text << file.rdbuf();
    auto parsed = nlohmann::ordered_json::parse(text.str(), nullptr, false);
    if (parsed.is_discarded()) {
        error = path.string() + " is not JSON";
        return std::nullopt;
    }
    return parsed;
}

bool plainFileName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) return false;
    }
    return true;
}

bool isText(const nlohmann::ordered_json& value) { return value.is_string() && !value.get<std::string>().empty(); }

}  // namespace

std::optional<DemoData> DemoData::load(const std::string& directory, std::string& error) {
    namespace fs = std::filesystem;
    DemoData data;
    data.directory_ = directory;
    const fs::path routesPath = fs::path(directory) / "routes.json";
    const auto routes = readJSON(routesPath, error);
    if (!routes) return std::nullopt;
    const auto& list = (*routes)["replies"];
    if (!routes->is_object() || !list.is_array()) {
        error = routesPath.string() + ": \"replies\" is not a list";
        return std::nullopt;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& entry = list[i];
        const std::string where = routesPath.string() + ", reply " + std::to_string(i + 1);
        if (!entry.is_object() || !isText(entry["path"]) || entry["path"].get<std::string>().front() != '/') {
            error = where + ": no \"path\" beginning with /";
            return std::nullopt;
        }
        if (entry.contains("flag")) {
            if (!isText(entry["flag"])) {
                error = where + ": \"flag\" is not a text";
                return std::nullopt;
            }
            if (!isFlagSet(entry["flag"].get<std::string>())) continue;
        }
        Route route;
        route.path = entry["path"].get<std::string>();
        if (entry.contains("parameters")) {
            if (!entry["parameters"].is_object()) {
                error = where + ": \"parameters\" is not an object";
                return std::nullopt;
            }
            for (const auto& [name, value] : entry["parameters"].items()) {
                if (!value.is_string()) {
                    error = where + ": the parameter " + name + " is not a text";
                    return std::nullopt;
                }
                route.parameters.emplace_back(name, value.get<std::string>());
            }
        }
        if (entry.contains("fault")) {
            static const std::set<std::string> kFaults = {"server-error", "not-json", "cut-short", "reset"};
            if (!isText(entry["fault"]) || !kFaults.contains(entry["fault"].get<std::string>())) {
                error = where + ": \"fault\" is none of server-error, not-json, cut-short, reset";
                return std::nullopt;
            }
            route.fault = entry["fault"].get<std::string>();
        }
        route.completions = entry.contains("completions");
        const auto& file = route.completions ? entry["completions"] : entry["file"];
        if (!isText(file)) {
            error = where + ": neither \"file\" nor \"completions\" names a file";
            return std::nullopt;
        }
        route.file = file.get<std::string>();
        auto reply = readJSON(fs::path(directory) / route.file, error);
        if (!reply) return std::nullopt;
        if (route.completions ? !reply->is_array() : !reply->is_object()) {
            error = route.file + (route.completions ? " is not a list of search words" : " is not a JSON object");
            return std::nullopt;
        }
        route.reply = std::move(*reply);
        data.routes_.push_back(std::move(route));
    }
    const fs::path devicePath = fs::path(directory) / "device.json";
    if (fs::exists(devicePath)) {
        auto device = readJSON(devicePath, error);
        if (!device) return std::nullopt;
        if (!device->is_object()) {
            error = devicePath.string() + " is not a JSON object";
            return std::nullopt;
        }
        data.deviceSettings_ = std::move(*device);
    }
    return data;
}

bool DemoData::isFlagSet(const std::string& flag) {
    const char* flags = std::getenv("PLUMORA_DEMO_FLAGS");
    if (!flags || flag.empty()) return false;
    std::stringstream words(flags);
    for (std::string word; std::getline(words, word, ',');) {
        if (word == flag) return true;
    }
    return false;
}

const DemoData::Route* DemoData::routeFor(const std::string& path, const StandInParameters& parameters) const {
    for (const auto& route : routes_) {
        if (route.path != path) continue;
        bool holds = true;
        for (const auto& [name, value] : route.parameters) {
            if (!parameters.contains(name) || parameters[name] != value) holds = false;
        }
        if (holds) return &route;
    }
    return nullptr;
}

std::optional<std::string> DemoData::fileIn(const std::string& folder, const std::string& name) const {
    if (!plainFileName(name)) return std::nullopt;
    const auto path = std::filesystem::path(directory_) / folder / name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
    return path.string();
}

std::string DemoData::textOf(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return std::to_string(value.get<long long>());
    return {};
}

std::string DemoData::localTime(long long secondsFromNow) {
    const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::time_t at = now + static_cast<std::time_t>(secondsFromNow);
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string DemoData::replaced(std::string text, const std::string& old, const std::string& now) {
    if (old.empty()) return text;
    for (size_t at = text.find(old); at != std::string::npos; at = text.find(old, at + now.size())) text.replace(at, old.size(), now);
    return text;
}

bool DemoData::Route::holds(const std::string& name, const std::string& value) const {
    return std::find(parameters.begin(), parameters.end(), std::pair(name, value)) != parameters.end();
}
