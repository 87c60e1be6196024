// The exe's reading of characters Windows-1251 lacks: its own FieldAccess (shell/controls.cpp and
// shell/text_border.cpp, as Dorvel.exe has them) over its own controls in a window, each field
// given a row's text as a user's paste gives it, in UTF-16. Rows from the table that the page's
// test reads too. Run on a system whose code page is not 1251, where the program converts: on a
// 1251 system its controls hold 1251 text, and what a paste becomes there is the system's.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls.h"
#include "text_border.h"

namespace {

// Z: is the Unix root under Wine.
const std::string gTablePath = VARNITZ_UNMAPPED_CHARACTERS;

struct Row {
    int line;
    std::string name;
    std::wstring text;
    std::string bytes;
};

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// Three columns split by " | ": name, text with \uXXXX escapes, bytes with \xNN escapes. An
// escape that does not parse fails the read.
bool ParseRow(const std::string& line, Row* row) {
    std::vector<std::string> columns;
    size_t start = 0;
    for (size_t bar; (bar = line.find(" | ", start)) != std::string::npos; start = bar + 3) {
        columns.push_back(Trimmed(line.substr(start, bar - start)));
    }
    columns.push_back(Trimmed(line.substr(start)));
    if (columns.size() != 3) return false;
    row->name = columns[0];
    row->text.clear();
    row->bytes.clear();
    for (size_t i = 0; i < columns[1].size(); ++i) {
        unsigned unit = static_cast<unsigned char>(columns[1][i]);
        if (columns[1].compare(i, 2, "\\u") == 0) {
            if (std::sscanf(columns[1].c_str() + i + 2, "%4x", &unit) != 1 || i + 6 > columns[1].size()) return false;
            i += 5;
        }
        row->text += static_cast<wchar_t>(unit);
    }
    for (size_t i = 0; i < columns[2].size(); ++i) {
        unsigned byte = static_cast<unsigned char>(columns[2][i]);
        if (columns[2].compare(i, 2, "\\x") == 0) {
            if (std::sscanf(columns[2].c_str() + i + 2, "%2x", &byte) != 1 || i + 4 > columns[2].size()) return false;
            i += 3;
        }
        row->bytes += static_cast<char>(byte);
    }
    return true;
}

// The table's rows; a line that is no row fails the test with its number.
std::vector<Row> ReadTable() {
    std::vector<Row> rows;
    FILE* file = std::fopen(gTablePath.c_str(), "rb");
    if (!file) {
        ADD_FAILURE() << "cannot open the table " << gTablePath;
        return rows;
    }
    char buffer[512];
    for (int line = 1; std::fgets(buffer, sizeof buffer, file); ++line) {
        std::string text = buffer;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (Trimmed(text).empty() || text[0] == '#') continue;
        Row row{line, "", L"", ""};
        if (ParseRow(text, &row)) {
            rows.push_back(row);
        } else {
            ADD_FAILURE() << gTablePath << ":" << line << ": not a row";
        }
    }
    std::fclose(file);
    return rows;
}

std::string Hex(const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", c);
        hex += two;
    }
    return hex.empty() ? "(none)" : hex.substr(0, hex.size() - 1);
}

// The form's window, hidden, with the program's 34 controls in it.
class FieldTexts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(GetACP(), 1251u) << "run under another code page: on 1251 the fields hold 1251 text";
        varnitz::ChooseTextWay();
        window_ = CreateWindowExW(0, L"Static", L"", WS_OVERLAPPEDWINDOW, 0, 0, 430, 480, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        varnitz::CreateFormControls(window_, GetModuleHandleW(nullptr));
    }

    void TearDown() override {
        if (window_) DestroyWindow(window_);
        varnitz::ReleaseFormControls();
    }

    // The field given `text` in UTF-16 reads as `bytes`: its length, and at every capacity up to
    // one past the whole, the beginning that fits and a NUL, and nothing written beyond.
    void Check(varnitz::FieldId field, const std::wstring& text, const std::string& bytes) {
        HWND control = varnitz::FieldControls[field];
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(SetWindowTextW(control, text.c_str()));
        EXPECT_EQ(access_.FieldTextLength(field), static_cast<int>(bytes.size())) << "the length";
        for (int capacity = 1; capacity <= static_cast<int>(bytes.size()) + 2; ++capacity) {
            std::string buffer(static_cast<size_t>(capacity) + 1, '\xEE');
            access_.FieldText(field, &buffer[0], capacity);
            const size_t fits = std::min(bytes.size(), static_cast<size_t>(capacity - 1));
            const std::string read(buffer.c_str());  // to its NUL, or past the room when there is none
            EXPECT_EQ(Hex(read), Hex(bytes.substr(0, fits))) << "read with room for " << capacity - 1 << " bytes";
            EXPECT_EQ(buffer[static_cast<size_t>(capacity)], '\xEE') << "written beyond a capacity of " << capacity;
        }
    }

    HWND window_ = nullptr;
    varnitz::ControlFieldAccess access_;
};

// A field where any text goes and one that takes digits only: a paste goes into both.
TEST_F(FieldTexts, EveryRowInBothKindsOfField) {
    const std::vector<Row> rows = ReadTable();
    ASSERT_FALSE(rows.empty()) << "no rows in " << gTablePath;
    for (const Row& row : rows) {
        SCOPED_TRACE(gTablePath + ":" + std::to_string(row.line) + ": " + row.name);
        Check(varnitz::CapacitanceField, row.text, row.bytes);
        Check(varnitz::VoltageField, row.text, row.bytes);
    }
    std::printf("%d rows read as the table says\n", static_cast<int>(rows.size()));
}

// Longer than the conversion's buffer on the stack: the same rule over the heap's.
TEST_F(FieldTexts, EveryRowRepeatedPastTheShortBuffer) {
    for (const Row& row : ReadTable()) {
        SCOPED_TRACE(gTablePath + ":" + std::to_string(row.line) + ": " + row.name);
        std::wstring text;
        std::string bytes;
        while (text.size() <= 150) {
            text += row.text;
            bytes += row.bytes;
        }
        Check(varnitz::ThicknessField, text, bytes);
    }
}

}  // namespace
