#pragma once

#include <cstdint>

class CategoriesFilterView_iPhone;

// Hears how the sub-category drop-down closed; both optional.
class CategoriesFilterViewDelegate_iPhone {
public:
    virtual ~CategoriesFilterViewDelegate_iPhone() = default;
    // A sub-category other than the marked one was chosen: its id.
    virtual void didSelectWithSubCategoriesId(CategoriesFilterView_iPhone& /*view*/, int64_t /*subCategoriesId*/) {}
    // Closed without a new choice.
    virtual void categoriesFilterViewDidDismiss(CategoriesFilterView_iPhone& /*view*/) {}
};
