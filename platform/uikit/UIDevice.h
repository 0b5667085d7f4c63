/*
 * Describes the device to the rest of the program through plain settable values. Callers share the
 * one instance from currentDevice, so a change made through it is seen by them all.
 */
#pragma once

#include <memory>
#include <string>

enum class UIUserInterfaceIdiom : int { Phone = 0, Pad = 1 };

// The device the app runs on: an iPhone with system 9.3 unless set otherwise.
class UIDevice {
public:
    static const std::shared_ptr<UIDevice>& currentDevice();

    const std::string& model() const { return model_; }
    void setModel(std::string model) { model_ = std::move(model); }
    // Not translated: it is the model name itself, so setModel changes both.
    const std::string& localizedModel() const { return model_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& systemName() const { return systemName_; }
    void setSystemName(std::string systemName) { systemName_ = std::move(systemName); }
    const std::string& systemVersion() const { return systemVersion_; }
    void setSystemVersion(std::string systemVersion) { systemVersion_ = std::move(systemVersion); }
    UIUserInterfaceIdiom userInterfaceIdiom() const { return idiom_; }
    void setUserInterfaceIdiom(UIUserInterfaceIdiom idiom) { idiom_ = idiom; }

    // Between tests: the default device.
    void reset() { *this = UIDevice(); }

private:
    // These initial values are also what reset brings back, as it assigns a newly built device
    // over this one; pointers to the shared instance stay valid.
    std::string model_ = "iPhone";
    std::string name_ = "iPhone";
    std::string systemName_ = "iPhone OS";
    std::string systemVersion_ = "9.3";
    UIUserInterfaceIdiom idiom_ = UIUserInterfaceIdiom::Phone;
};
