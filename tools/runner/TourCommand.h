#pragma once

#include <string>

#include "platform/graphics/CGGeometry.h"

// One line of a tour: what a person does to the phone, or a picture taken of its screen.
//
//   tap "text"          a tap on what shows that text (or on a link of that text in a page shown)
//   tap at X Y          a tap at a point of the screen, in points
//   type "text"         typed into the text field or text view being edited
//   key return          the keyboard's Return key pressed in the text field or text view being edited
//   drag X1 Y1 X2 Y2    a finger pressed at the first point, moved to the second and lifted
//   wait SECONDS        time passes on the app's clock
//   shot NAME           a picture of the screen, NAME.png in the tour's folder of shots
//   open "url"          the app opened with the address, as another application or a page opens it
//   push {JSON}         a push notification arriving while the app is in use: the rest of the line is
//                       its payload, a JSON object written as it stands (no quotes around it)
//   push tapped {JSON}  the same push opened from the phone's notification list: the app comes back
//                       from the background, receives it while inactive, then becomes active
struct TourCommand {
    enum class Kind { TapText, TapAt, Type, Key, Drag, Wait, Shot, Open, Push };

    Kind kind = Kind::Wait;
    int line = 0;             // in the tour file, from 1
    std::string source;       // the line as written, without surrounding blanks
    std::string text;         // what tap and type name; the key pressed; the name of a shot; the address opened;
                              // a push's JSON
    CGPoint point{};          // tap at; where a drag starts
    CGPoint to{};             // where a drag ends
    double seconds = 0;       // wait
    bool tapped = false;      // a push opened from the notification list

    // For messages: "line 7 (tap \"Close\")".
    std::string where() const { return "line " + std::to_string(line) + " (" + source + ")"; }
};
