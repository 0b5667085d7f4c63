#pragma once

#include "platform/uikit/UIViewController.h"

// The kit's base screen: one common ancestor for every screen, passing everything on to the
// platform. Made with std::make_shared.
class KZViewController : public UIViewController {
public:
    KZViewController() = default;
    ~KZViewController() override = default;
    void viewDidLoad() override { UIViewController::viewDidLoad(); }
    void didReceiveMemoryWarning() override { UIViewController::didReceiveMemoryWarning(); }
};
