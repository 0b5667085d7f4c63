#pragma once

#include <cstdint>

// What a special link hands the goods list of a brand (BrandGoodsListViewController_iPhone, found by
// that name). The brand goods screen adopts it with its own setters.
class BrandGoodsScreen {
public:
    virtual ~BrandGoodsScreen() = default;

    virtual void setBrandId(int64_t brandId) = 0;
    virtual void setStoreId(int64_t storeId) = 0;
};
