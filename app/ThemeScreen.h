#pragma once

#include <cstdint>

// What a special link hands the theme goods screen (ThemesViewController_iPhone, found by that name).
// The theme screen adopts it with its own setter.
class ThemeScreen {
public:
    virtual ~ThemeScreen() = default;

    virtual void setThemeId(int64_t themeId) = 0;
};
