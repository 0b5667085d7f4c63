#pragma once

// The phone's values.
enum class UIKeyboardType : int {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
    Twitter = 9,
    WebSearch = 10,
};
enum class UIReturnKeyType : int {
    Default = 0,
    Go = 1,
    Google = 2,
    Join = 3,
    Next = 4,
    Route = 5,
    Search = 6,
    Send = 7,
    Yahoo = 8,
    Done = 9,
    EmergencyCall = 10,
};
enum class UITextAutocapitalizationType : int { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class UITextAutocorrectionType : int { Default = 0, No = 1, Yes = 2 };

// How the keyboard serves a text input: what the text field and the text view share. A responder with
// these traits takes the keyboard while it is first responder. The keyboard stand-in types exactly what
// it is given: capitals and corrections are settings only.
class UITextInputTraits {
public:
    virtual ~UITextInputTraits() = default;

    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType type) { keyboardType_ = type; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType type) { returnKeyType_ = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalizationType_; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { autocapitalizationType_ = type; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrectionType_; }
    void setAutocorrectionType(UITextAutocorrectionType type) { autocorrectionType_ = type; }
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool enables) { enablesReturnKeyAutomatically_ = enables; }
    bool isSecureTextEntry() const { return secureTextEntry_; }
    virtual void setSecureTextEntry(bool secure) { secureTextEntry_ = secure; }

private:
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UITextAutocapitalizationType autocapitalizationType_ = UITextAutocapitalizationType::Sentences;
    UITextAutocorrectionType autocorrectionType_ = UITextAutocorrectionType::Default;
    bool enablesReturnKeyAutomatically_ = false;
    bool secureTextEntry_ = false;
};
