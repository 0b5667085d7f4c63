#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "KZLibraries/KZRequestBuilder.h"
#include "KZLibraries/KZStreamingMultipartFormData.h"
#include "tests/KZLibraries/RequestWireFixture.h"

namespace {

// Goes by the string's length and not by a terminator, so zero bytes inside the text are kept.
NSData bytesOf(const std::string& text) { return NSData(text.begin(), text.end()); }

class MultipartFormDataTest : public RequestWireFixture {
protected:
    std::string writeFile(const std::string& name, const std::string& contents) {
        const std::string path = home.path() + "/" + name;
        // Binary mode keeps "\r\n" as written. The stream is a temporary that closes at the end of
        // this statement, so the contents are on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // The form behind the builder's multipart request, so that a test knows its boundary.
    std::shared_ptr<NSURLRequest> buildForm(const Value& parameters, const KZMultipartFormDataBlock& append,
                                            std::string* boundary) {
        // The block is handed the append protocol, which is cast to the concrete form to reach its
        // boundary. The cast is to a reference, so another kind of form would throw std::bad_cast
        // instead of giving null.
        return KZRequestBuilder::builder()->multipartFormRequestWithURLString(
            echoURL(), parameters,
            [&](KZMultipartFormDataAppendProtocol& form) {
                *boundary = dynamic_cast<KZStreamingMultipartFormData&>(form).boundary();
                // An empty block is allowed and leaves a form with nothing but the parameters.
                if (append) append(form);
            },
            "POST");
    }
};

TEST_F(MultipartFormDataTest, FieldsFilesAndDataArriveFramedInThatOrder) {
    // The length must be given: the literal holds a zero byte as its ninth, where the constructor
    // without a length would stop. The line break and two dashes look like the start of a
    // delimiter and must still pass through unchanged.
    const std::string jpeg("\xFF\xD8\xFF\xE0\r\n--\x00\x01", 10);
    const std::string photo = writeFile("photo one.jpg", "PHOTO\r\nBYTES");
    const std::string notes = writeFile("notes.txt", "n");
    std::string boundary;
    std::optional<NSError> error;
    const auto request = buildForm(Value::dictionary({{"user", "ann"}, {"age", 3}}),
        [&](KZMultipartFormDataAppendProtocol& form) {
            // Called out of order on purpose: fields, files and data each keep their own place.
            form.appendPartWithData(bytesOf(jpeg), "file", "file.jpg");
            EXPECT_TRUE(form.appendPartWithFileURL(NSURL::fileURLWithPath(photo), "avatar", &error));
            // "user" was already given as "ann". The later value replaces it but keeps its place,
            // so the body has user=bob, then age=3, then the new city.
            form.appendPartWithParameters(Value::dictionary({{"user", "bob"}, {"city", "上海"}}));
            EXPECT_TRUE(form.appendPartWithFileURL(NSURL::fileURLWithPath(notes), "doc", "a.txt", "text/plain", &error));
            form.appendPartWithData(bytesOf("x"), "blob");
            form.appendPartWithFileData(bytesOf("{}"), "meta", "m.json", "application/json");
        },
        &boundary);
    EXPECT_FALSE(error);

    // Opens a part. The "\r\n" after a part's contents belongs to the framing, not to the
    // contents.
    const std::string d = "--" + boundary + "\r\n";
    // Within the fields, files and data, parts keep the order of their appends. A file without a
    // given name takes the last component of its path, and data without one is called "file".
    // Where no type is given it is application/octet-stream, even for a name ending in .jpg.
    const std::string expected =
        d + "Content-Disposition: form-data; name=\"user\"\r\n\r\nbob\r\n" +
        d + "Content-Disposition: form-data; name=\"age\"\r\n\r\n3\r\n" +
        d + "Content-Disposition: form-data; name=\"city\"\r\n\r\n上海\r\n" +
        d + "Content-Disposition: form-data; name=\"avatar\"; filename=\"photo one.jpg\"\r\n"
            "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\nPHOTO\r\nBYTES\r\n" +
        d + "Content-Disposition: form-data; name=\"doc\"; filename=\"a.txt\"\r\n"
            "Content-Type: text/plain\r\nContent-Transfer-Encoding: binary\r\n\r\nn\r\n" +
        d + "Content-Disposition: form-data; name=\"file\"; filename=\"file.jpg\"\r\n"
            "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n" + jpeg + "\r\n" +
        d + "Content-Disposition: form-data; name=\"blob\"; filename=\"file\"\r\n"
            "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\nx\r\n" +
        d + "Content-Disposition: form-data; name=\"meta\"; filename=\"m.json\"\r\n"
            "Content-Type: application/json\r\nContent-Transfer-Encoding: binary\r\n\r\n{}\r\n" +
        "--" + boundary + "--\r\n";

    // Compared before sending, so that a failure tells a wrongly built body from one changed on
    // its way.
    EXPECT_EQ(std::string(request->HTTPBody().begin(), request->HTTPBody().end()), expected);
    const StandInRequest arrived = send(*request);
    EXPECT_EQ(arrived.method, "POST");
    EXPECT_EQ(arrived.body, expected);
    EXPECT_EQ(arrived.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
    // Counts bytes, not characters: 上海 adds six in UTF-8.
    EXPECT_EQ(arrived.header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(arrived.header("User-Agent"), "Plumora/1 (iPhone; iOS 9.3; Scale/2.00 QUIL)");
}

TEST_F(MultipartFormDataTest, PlainTextIsTheWholeBodyWithoutFramingOrContentType) {
    std::string boundary;
    const auto request = buildForm(Value::dictionary({{"user", "ann"}}),
        [](KZMultipartFormDataAppendProtocol& form) {
            // Plain text displaces the framed parts, so neither this data nor the "user" parameter
            // reaches the body.
            form.appendPartWithData(bytesOf("ignored"), "file");
            form.appendPartWithPlainText(bytesOf("c2VhbGVk"));
            form.appendPartWithPlainText(bytesOf("+Ym94"));
        },
        &boundary);
    const StandInRequest arrived = send(*request);
    // The two pieces are joined in append order with nothing between them: 8 + 5 = 13 bytes, the
    // length expected below.
    EXPECT_EQ(arrived.body, "c2VhbGVk+Ym94");
    EXPECT_FALSE(arrived.hasHeader("Content-Type"));
    EXPECT_EQ(arrived.header("Content-Length"), "13");
}

TEST_F(MultipartFormDataTest, AnEmptyFormLeavesTheRequestWithoutBody) {
    std::string boundary;
    // Zero bytes of plain text count as none. Both rounds must give no body at all, rather than a
    // lone closing delimiter.
    for (const bool emptyText : {false, true}) {
        SCOPED_TRACE(emptyText ? "zero bytes of plain text" : "nothing appended");
        const auto request = buildForm(Value(), [&](KZMultipartFormDataAppendProtocol& form) {
            if (emptyText) form.appendPartWithPlainText({});
        }, &boundary);
        EXPECT_TRUE(request->HTTPBody().empty());
        EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Type"));
        EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Length"));
    }
}

TEST_F(MultipartFormDataTest, FilePartsThatCannotBeAddedFailWithTheKitsError) {
    std::filesystem::create_directories(home.path() + "/folder");
    struct Case {
        const char* what;
        NSURL url;
        const char* reason;
    };
    const Case cases[] = {
        {"a web URL", *NSURL::URLWithString("http://127.0.0.1/photo.jpg"), "Expected URL to be a file URL"},
        {"a missing file", NSURL::fileURLWithPath(home.path() + "/missing.jpg"), "File URL not reachable."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new form for each case, so that the part count below can't include anything from the
        // case before.
        KZStreamingMultipartFormData form(std::make_shared<NSURLRequest>(), KZUTF8StringEncoding);
        std::optional<NSError> error;
        EXPECT_FALSE(form.appendPartWithFileURL(c.url, "file", &error));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), "Molvanecn.KZNetworkKit.Error");
        EXPECT_EQ(error->code(), -1000);
        EXPECT_EQ(error->userInfo()["NSLocalizedFailureReason"].stringValue(), c.reason);
        // The longer overload must refuse the same URL, and must cope with a caller that passes no
        // place for the error.
        EXPECT_FALSE(form.appendPartWithFileURL(c.url, "file", "f.jpg", "image/jpeg", nullptr));
        // A refused file leaves nothing behind, so binding afterwards still gives an empty body.
        EXPECT_EQ(form.fileParts().count(), 0u);
        EXPECT_TRUE(form.bindBodyData()->HTTPBody().empty());
    }
}

TEST_F(MultipartFormDataTest, AFileThatGoesBeforeTheBodyIsWrittenContributesNoBytes) {
    const std::string path = writeFile("gone.bin", "bytes");
    KZStreamingMultipartFormData form(std::make_shared<NSURLRequest>(), KZUTF8StringEncoding);
    // The file has to exist here, because an unreachable one is refused at this point.
    ASSERT_TRUE(form.appendPartWithFileURL(NSURL::fileURLWithPath(path), "file", nullptr));
    std::filesystem::remove(path);
    const auto request = form.bindBodyData();
    // Left without its line break, because the closing delimiter at the end continues with "--"
    // instead.
    const std::string d = "--" + form.boundary();
    // The part keeps its headers and framing. The blank line after the headers is followed
    // directly by the break that ends the empty contents.
    EXPECT_EQ(std::string(request->HTTPBody().begin(), request->HTTPBody().end()),
              d + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"gone.bin\"\r\n"
                  "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n\r\n\r\n" +
                  d + "--\r\n");
}

// A raw line break in a name or type would end its header line, and a raw quote would end the
// quoted name. They are written as %0D, %0A and %22 instead.
TEST_F(MultipartFormDataTest, QuotesAndLineBreaksInNamesCannotForgeHeadersOrParts) {
    KZStreamingMultipartFormData form(std::make_shared<NSURLRequest>(), KZUTF8StringEncoding);
    form.appendPartWithParameters(Value::dictionary({{"a\"\r\nX-Forged: 1", "v"}}));
    // Uses the form's real boundary, so the file name would open a genuine part if its line breaks
    // went out unescaped.
    form.appendPartWithFileData(bytesOf("b"), "n", "evil\".jpg\r\n\r\n--" + form.boundary(), "image/jpeg\r\nX: y");
    const auto request = form.bindBodyData();
    const std::string body(request->HTTPBody().begin(), request->HTTPBody().end());
    // The search includes the closing quote and line break, which shows that the value ends where
    // the framing ends it.
    EXPECT_NE(body.find("name=\"a%22%0D%0AX-Forged: 1\"\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("filename=\"evil%22.jpg%0D%0A%0D%0A--" + form.boundary() + "\"\r\n"), std::string::npos);
    EXPECT_NE(body.find("Content-Type: image/jpeg%0D%0AX: y\r\n"), std::string::npos);
    // The text may appear inside the quoted name, but not at the start of a line, where it would
    // be a header.
    EXPECT_EQ(body.find("\r\nX-Forged"), std::string::npos);
}

// The prefix has 16 characters, so a whole boundary has 32. The digit search starts behind the
// prefix, whose letters would fail it, and accepts upper case hex only.
bool hasBoundaryShape(const std::string& boundary) {
    const std::string prefix = "KZBoundary+quil+";
    return boundary.size() == prefix.size() + 16 && boundary.starts_with(prefix) &&
           boundary.find_first_not_of("0123456789ABCDEF", prefix.size()) == std::string::npos;
}

TEST(MultipartBoundary, IsRandomForEachFormAndSixteenHexDigitsLong) {
    KZStreamingMultipartFormData first(std::make_shared<NSURLRequest>(), KZUTF8StringEncoding);
    KZStreamingMultipartFormData second(std::make_shared<NSURLRequest>(), KZUTF8StringEncoding);
    EXPECT_TRUE(hasBoundaryShape(first.boundary())) << first.boundary();
    EXPECT_TRUE(hasBoundaryShape(second.boundary())) << second.boundary();
    EXPECT_NE(first.boundary(), second.boundary());
}

}  // namespace
