#pragma once

#include <string>

#include "platform/uikit/UIView.h"

// A view a collection view hands out again once it has scrolled away: the base of its cells and of
// its section headers and footers. The reuse identifier is the one it was registered under.
class UICollectionReusableView : public UIView {
public:
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called when the collection view hands the view out again; subclasses reset and call this.
    virtual void prepareForReuse() {}

private:
    friend class UICollectionView;
    std::string reuseIdentifier_;
};
