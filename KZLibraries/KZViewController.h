#pragma once

#include "platform/uikit/UIViewController.h"

// The kit's base screen: the one ancestor shared by the application's base screen, the camera screen
// and the waterfall screen. It passes making, freeing, loading the view and memory warnings on to the
// platform, so that subclasses can override each of them and call up. Made with make().
class KZViewController : public UIViewController {
public:
    ~KZViewController() override = default;
    void init() override { UIViewController::init(); }

    void viewDidLoad() override { UIViewController::viewDidLoad(); }
    void didReceiveMemoryWarning() override { UIViewController::didReceiveMemoryWarning(); }
};
