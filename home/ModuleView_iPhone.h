#pragma once

#include <string>

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

// The base of every module view of a content page (the home page, a quick-delivery store's home).
// A page arrives as a list of module records, each a dictionary whose "type" names its kind and whose
// "data" holds its content; the class operations turn the type into a numeric code and the code into
// the name of the view class that draws it, and give the gap between two modules. A table sizes a
// module through its class's row count and row height before any view exists, then draws a module of
// n rows with n views, each told its row.
//
// Codes 1001 to 1013 are picture modules, 5000 to 5003 goods modules; 0 is a kind this app does not
// know, drawn by this class itself with no rows. Made with make(); main thread only.
class ModuleView_iPhone : public UIView {
public:
    // Keeps a copy of the record and its type code; a record equal to the one held changes nothing.
    // A subclass calls this first and then derives its dataSource.
    virtual void setModuleInfo(const Value& moduleInfo);

    // The code of the record's "type", compared exactly (case and blanks count); 0 for any other type
    // or none.
    static NSInteger moduleTypeForData(const Value& moduleInfo);
    // The name of the view class that draws a code: this class for 0 and any code it does not know.
    static std::string moduleClassForType(NSInteger moduleType);
    // A kind without its own view has no rows, and a row nobody draws is as low as a table allows.
    static NSUInteger moduleRowCountForData(const Value& moduleInfo);
    static double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex);
    // The gap below a module of the first code when one of the second follows it.
    static double moduleSpaceBetweenType(NSInteger moduleType, NSInteger nextModuleType);

    const Value& dataSource() const { return dataSource_; }
    const Value& moduleInfo() const { return moduleInfo_; }
    NSInteger moduleType() const { return moduleType_; }
    NSUInteger rowIndex() const { return rowIndex_; }
    void setRowIndex(NSUInteger rowIndex) { rowIndex_ = rowIndex; }

protected:
    // What a subclass derives from the record; the base never sets it.
    void setDataSource(Value dataSource) { dataSource_ = std::move(dataSource); }

private:
    Value moduleInfo_;
    Value dataSource_;
    NSInteger moduleType_ = 0;
    NSUInteger rowIndex_ = 0;
};
