#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Value.h"

// The app's bundle: its resources folder, its information values and its localisation tables.
//
// The main bundle's resources are the "resources" folder beside the running executable when there
// is one (an installed app), else the source tree's resources/ (a build); tests may point it at a
// folder of their own. Information values live in the resources' Info.json; a table named T is the
// file T.strings there (see StringsFile.h).
class NSBundle {
public:
    static std::shared_ptr<NSBundle> mainBundle();
    // Tests: makes the main bundle read another resources folder; the empty path restores the default.
    static void setMainResourcePath(const std::string& path);

    explicit NSBundle(std::string resourcePath);

    const std::string& resourcePath() const { return resourcePath_; }
    Value infoDictionary() const;
    Value objectForInfoDictionaryKey(std::string_view key) const;
    std::string bundleIdentifier() const;

    // The path of "<name>.<type>" (type may be empty, or given with its dot) in the resources or in
    // a folder below them. Nothing when it is missing, or when a name or folder would lead outside
    // the resources ("..", an absolute path, a "/" in the name).
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type,
                                               std::string_view directory) const;

    // The text of key in table ("Localizable" when none is given). A key the table lacks gives the
    // given value, or the key itself when the value is absent or empty, as on the phone.
    std::string localizedStringForKey(const std::string& key, const std::optional<std::string>& value,
                                      const std::optional<std::string>& table = std::nullopt) const;

private:
    const std::map<std::string, std::string>& table(const std::string& name) const;

    std::string resourcePath_;
    mutable std::mutex mutex_;
    mutable std::optional<Value> info_;
    mutable std::map<std::string, std::map<std::string, std::string>> tables_;
};

// The text of key in the main bundle's table, as the phone's NSLocalizedString gives it.
inline std::string NSLocalizedString(const std::string& key) {
    return NSBundle::mainBundle()->localizedStringForKey(key, std::string());
}
