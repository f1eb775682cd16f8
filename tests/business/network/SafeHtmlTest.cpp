// Outside HTML reduced to what the text view draws: what is kept, what is dropped, and how
// pages too deep or too large end.
#include "network/SafeHtml.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

std::string nestedTables(int depth)
{
    std::string out = "<html><body><p>Before the tables</p>";
    for (int i = 0; i < depth; ++i)
        out += "<table><tr><td>";
    out += "deep inside";
    for (int i = 0; i < depth; ++i)
        out += "</td></tr></table>";
    return out + "</body></html>";
}

TEST(SafeHtmlTest, KeepsWhatTheTextViewDrawsAndDropsTheRest)
{
    struct Case {
        const char* page;
        const char* expected;  // the safe form's body
    };
    const Case cases[] = {
        {"<p style=\"color: #50cfef;\">Hi <b>there</b></p>", "<p style=\"color: #50cfef;\">Hi <b>there</b></p>"},
        {"<p>a<script>alert(1)</script>b</p>", "<p>ab</p>"},
        {"<p onclick=\"x()\" class=\"c\">t</p>", "<p>t</p>"},
        {"<iframe src=\"http://x/\">in</iframe><p>t</p>", "<p>t</p>"},
        {"<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\" JaVa\tScript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\"file:///etc/passwd\">f</a>", "<a>f</a>"},
        {"<a href=\"http://www.example.com/a?b=1&amp;c=2\">w</a>", "<a href=\"http://www.example.com/a?b=1&amp;c=2\">w</a>"},
        {"<a href=\"air/help_en.pdf\">r</a>", "<a href=\"air/help_en.pdf\">r</a>"},
        {"<img src=\"data:image/png;base64,AAAA\"><img src=\"https://x/i.png\" width=\"16\">",
         "<img><img src=\"https://x/i.png\" width=\"16\">"},
        {"<link rel=\"stylesheet\" href=\"http://x/s.css\"><style>p{}</style><p>t</p>", "<p>t</p>"},
        {"<form><input value=\"v\"><label>l</label></form>", "l"},
        {"<p>1 &lt; 2 &amp; \"q\"</p>", "<p>1 &lt; 2 &amp; \"q\"</p>"},
        {"<table border=\"1\"><tr><td colspan=\"2\">c</td></tr></table>", "<table border=\"1\"><tr><td colspan=\"2\">c</td></tr></table>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const SafeHtml::Result result = SafeHtml::reduce(std::string("<html><head><title>T</title></head><body>") + c.page +
                                                         "</body></html>");
        ASSERT_EQ(result.status, SafeHtml::Status::Html);
        EXPECT_EQ(result.html, std::string("<body>") + c.expected + "</body>");
    }
}

TEST(SafeHtmlTest, PagesTooDeepGiveTheirTextAndPagesTooLargeAreRefused)
{
    // The time bound has a test of its own; here no machine is too slow for it.
    SafeHtml::Limits limits;
    limits.timeBound = std::chrono::minutes(2);
    struct Case {
        const char* name;
        std::string page;
        SafeHtml::Status status;
        const char* text;  // the start of the plain text given
    };
    const Case cases[] = {
        {"tables 5 deep", nestedTables(5), SafeHtml::Status::Html, ""},
        {"tables 7 deep", nestedTables(7), SafeHtml::Status::Text, "Before the tables\n\ndeep inside"},
        {"tables 1,000 deep", nestedTables(1000), SafeHtml::Status::Text, "Before the tables"},
        {"tables 10,000 deep", nestedTables(10000), SafeHtml::Status::Text, "Before the tables"},
        {"spans 100 deep", [] {
             std::string s;
             for (int i = 0; i < 100; ++i)
                 s += "<span>";
             return s + "x";
         }(),
         SafeHtml::Status::Text, "x"},
        {"over the input cap", std::string(limits.maxInputBytes + 1, 'a'), SafeHtml::Status::TooLarge, ""},
        {"a safe form over its cap, text within", "<p>" + std::string(limits.maxOutputBytes / 4, 'w') + "</p>" +
                                                      std::string(4000, ' ') + [&] {
                                                          std::string s;
                                                          for (std::size_t i = 0; i < limits.maxOutputBytes / 8; ++i)
                                                              s += "<b></b>";
                                                          return s;
                                                      }(),
         SafeHtml::Status::Text, "www"},
        {"text over its cap", "<p>" + std::string(limits.maxTextBytes + 10, 'w') + "</p>" + nestedTables(20),
         SafeHtml::Status::TooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SafeHtml::Result result = SafeHtml::reduce(c.page, limits);
        EXPECT_EQ(result.status, c.status);
        if (c.status == SafeHtml::Status::Text)
            EXPECT_EQ(result.text.rfind(c.text, 0), 0u) << result.text.substr(0, 80);
        if (c.status != SafeHtml::Status::Html)
            EXPECT_TRUE(result.html.empty());
        EXPECT_LE(result.html.size(), limits.maxOutputBytes);
        EXPECT_LE(result.text.size(), limits.maxTextBytes);
    }
}

TEST(SafeHtmlTest, APageThatTakesLongerThanTheBoundIsRefused)
{
    SafeHtml::Limits limits;
    limits.timeBound = std::chrono::milliseconds(0);
    std::string page = "<p>";
    for (int i = 0; i < 5000; ++i)
        page += "<b>x</b>";
    EXPECT_EQ(SafeHtml::reduce(page, limits).status, SafeHtml::Status::TimedOut);
}

}  // namespace
