// The key decoder: what terminals send, as BIOS key words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "doorkit/door.h"
#include "platform/posix/key_decoder.h"

using namespace doorkit;

namespace {

// Checks key_decode, which turns the bytes a terminal sends into 16-bit key words, scan code in
// the high byte and character in the low byte. The tests tell three results apart: 0 for a key, 1
// for a beginning that needs more bytes, -1 for bytes to drop. Some tests decode one buffer at a
// time, while decode_stream repeats the call over chunks to show that a key split between reads
// comes out once. The settled flag stands for the pause after which an unfinished sequence is
// resolved instead of waited for.
struct decode_case {
    const char* bytes;
    bool settled;
    int result;
    uint16_t key; // for a result of 0
    size_t used;  // for a result other than 1
};

int decode(const std::string& bytes, bool settled, uint16_t& key, size_t& used)
{
    // The bytes go over as unsigned, so 0xC3 arrives as 195 even where char is signed.
    return key_decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), settled, key, used);
}

// Decodes `chunks` as the terminal does: bytes kept until they are a whole key, settled
// only after the last chunk when `pause_at_end`.
std::vector<uint16_t> decode_stream(const std::vector<std::string>& chunks, bool pause_at_end)
{
    std::vector<uint16_t> keys;
    std::string pending;
    for (size_t i = 0; i < chunks.size(); ++i) {
        pending += chunks[i];
        // The flag holds for every key decoded from the last chunk, not just for a lone Esc at its
        // end.
        const bool settled = pause_at_end && i + 1 == chunks.size();
        // One chunk can hold several keys: "ab" and an Esc give two keys here and leave the Esc
        // pending.
        while (!pending.empty()) {
            uint16_t key = 0;
            size_t used = 0;
            const int result = decode(pending, settled, key, used);
            // The unfinished bytes stay in pending, so the next chunk is appended to them; after
            // the last chunk they are given up without a key.
            if (result == 1)
                break;
            if (result == 0)
                keys.push_back(key);
            // Runs for a key and for dropped bytes alike. The loop ends because both results
            // report at least one byte used; with 0 it would decode the same bytes forever.
            pending.erase(0, used);
        }
    }
    return keys;
}

} // namespace

TEST(key_decoder, sequences_and_single_bytes)
{
    // Fields are bytes, settled, result, key, used. "\033[200~x" uses 6, not 7: the x after the
    // dropped sequence must be left for the next call.
    const decode_case cases[] = {
        // the kit's hotkeys
        {"\033h", false, 0, door_key::alt_h, 2},
        {"\033H", false, 0, door_key::alt_h, 2},
        {"\033d", false, 0, door_key::alt_d, 2},
        {"\033j", false, 0, door_key::alt_j, 2},
        {"\033c", false, 0, door_key::alt_c, 2},
        {"\033n", false, 0, door_key::alt_n, 2},
        {"\033l", false, 0, door_key::alt_l, 2},
        {"\033k", false, 0, door_key::alt_k, 2},
        {"\033OP", false, 0, door_key::f1, 3},
        {"\033[20~", false, 0, door_key::f9, 5},
        {"\033[A", false, 0, door_key::up, 3},
        {"\033OA", false, 0, door_key::up, 3},
        {"\033[B", false, 0, door_key::down, 3},
        {"\033OB", false, 0, door_key::down, 3},
        {"\033[D", false, 0, door_key::left, 3},
        {"\033[C", false, 0, door_key::right, 3},
        // other terminals' function keys
        {"\033[11~", false, 0, door_key::f1, 5},
        {"\033[[A", false, 0, door_key::f1, 4},
        {"\033[[E", false, 0, door_key::f5, 4},
        {"\033[5~", false, 0, door_key::page_up, 4},
        // Alt with digits and keys that are no letter
        {"\0331", false, 0, door_key::alt_1, 2},
        {"\0330", false, 0, door_key::alt_0, 2},
        {"\033=", false, 0, door_key::alt_equals, 2},
        {"\033\r", false, 0, door_key::alt_enter, 2},
        // single bytes with their scan codes
        {"\r", false, 0, door_key::enter, 1},
        {"\x7f", false, 0, door_key::backspace, 1},
        {"\x08", false, 0, door_key::backspace, 1},
        {"\t", false, 0, door_key::tab, 1},
        {"a", false, 0, door_key::word(0x1E, 'a'), 1},
        {"A", false, 0, door_key::word(0x1E, 'A'), 1},
        {"1", false, 0, door_key::word(0x02, '1'), 1},
        {"!", false, 0, door_key::word(0x02, '!'), 1},
        {" ", false, 0, door_key::space, 1},
        {"/", false, 0, door_key::word(0x35, '/'), 1},
        {"\x03", false, 0, door_key::word(0x2E, 0x03), 1},
        {"ab", false, 0, door_key::word(0x1E, 'a'), 1},
        // Esc alone waits for the pause; an Esc before another Esc is one at once
        {"\033", false, 1, 0, 0},
        {"\033", true, 0, door_key::escape, 1},
        {"\033\033", false, 0, door_key::escape, 1},
        {"\033\x01", false, 0, door_key::escape, 1},
        // beginnings of sequences wait for more, unless the pause has passed
        {"\033[", false, 1, 0, 0},
        {"\033[2", false, 1, 0, 0},
        {"\033O", false, 1, 0, 0},
        {"\033O", true, 0, door_key::alt_o, 2},
        {"\033[", true, 0, door_key::word(0x1A, 0), 2},
        {"\033[2", true, -1, 0, 3},
        // sequences of keys the PC lacks are dropped whole
        {"\033[1;5A", false, -1, 0, 6},
        {"\033[200~x", false, -1, 0, 6},
        {"\033Ox", false, -1, 0, 3},
        // UTF-8 from the terminal, as the code page 437 byte
        {"\xc3\xa9", false, 0, door_key::word(0, 0x82), 2},
        {"\xe2\x96\x91", false, 0, door_key::word(0, 0xB0), 3},
        {"\xc3", false, 1, 0, 0},
        {"\xc3", true, -1, 0, 1},
        {"\xe2\x82\xac", false, -1, 0, 3},
        {"\xc3x", false, -1, 0, 1},
        {"\xff", false, -1, 0, 1},
    };
    for (const decode_case& c : cases) {
        // The string ends at the first zero byte, so a case in this table cannot contain one.
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.settled ? " settled" : ""));
        uint16_t key = 0;
        size_t used = 0;
        const int result = decode(c.bytes, c.settled, key, used);
        // Stops the test at a mismatch, since the result decides which of the outputs below mean
        // anything.
        ASSERT_EQ(result, c.result);
        if (result == 0) {
            EXPECT_EQ(key, c.key);
        }
        // With result 1 the bytes are kept whole, so there is no count to compare.
        if (result != 1) {
            EXPECT_EQ(used, c.used);
        }
    }
}

TEST(key_decoder, every_alt_letter_gives_the_scan_code_of_its_key)
{
    // The letter rows of a PC keyboard and the scan code of each row's first key.
    const struct {
        const char* letters;
        // Scan codes rise by one along a row: e, at index 2 of the first row, has 0x10 + 2 = 0x12.
        uint8_t first_scan;
    } rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}};
    int seen = 0;
    for (const auto& row : rows)
        for (size_t i = 0; row.letters[i] != '\0'; ++i) {
            // The low byte stays zero because an Alt key carries no character: Alt-E is 0x1200.
            const uint16_t expected = static_cast<uint16_t>((row.first_scan + i) << 8);
            // Both cases of a letter must give the same Alt word, as Shift does not change the
            // key's scan code.
            for (char letter : {row.letters[i], static_cast<char>(row.letters[i] - 'a' + 'A')}) {
                uint16_t key = 0;
                size_t used = 0;
                // Esc O also begins the keypad's sequences: only the pause makes it Alt-O.
                const bool settled = letter == 'O';
                ASSERT_EQ(decode(std::string("\033") + letter, settled, key, used), 0) << letter;
                EXPECT_EQ(key, expected) << letter;
                uint16_t plain = 0;
                ASSERT_EQ(decode(std::string(1, letter), false, plain, used), 0);
                // Without Esc the same scan code comes with the character in the low byte: e gives
                // 0x1265 and E gives 0x1245.
                EXPECT_EQ(plain, expected | static_cast<uint8_t>(letter)) << letter;
            }
            // Counted once per key, not per case, so the rows must add up to 10 + 9 + 7 = 26.
            ++seen;
        }
    EXPECT_EQ(seen, 26);
}

TEST(key_decoder, function_keys_f1_to_f10_in_xterm_form)
{
    // The order is F1 to F10, because the index gives the expected key. The numbers are not
    // consecutive: F5 is 15 and F6 is 17.
    const char* sequences[] = {"\033OP",
                               "\033OQ",
                               "\033OR",
                               "\033OS",
                               "\033[15~",
                               "\033[17~",
                               "\033[18~",
                               "\033[19~",
                               "\033[20~",
                               "\033[21~"};
    for (int i = 0; i < 10; ++i) {
        uint16_t key = 0;
        size_t used = 0;
        ASSERT_EQ(decode(sequences[i], false, key, used), 0) << i;
        // Neighbouring function keys differ by one in the scan code, hence by 0x100 in the word:
        // index 8 expects F1 + 0x800, which is F9.
        EXPECT_EQ(key, door_key::f1 + i * 0x100) << "F" << i + 1;
    }
}

TEST(key_decoder, sequences_split_across_reads_give_one_key_when_complete)
{
    const struct {
        // Each string is what one read delivers.
        std::vector<std::string> chunks;
        bool pause_at_end;
        // Empty when no key may come out, as for an Esc with no pause after it.
        std::vector<uint16_t> keys;
    } cases[] = {
        {{"\033", "[2", "0~"}, false, {door_key::f9}},
        {{"\033", "[", "[", "A"}, false, {door_key::f1}},
        {{"\033"}, false, {}},
        {{"\033"}, true, {door_key::escape}},
        {{"\033", "h"}, false, {door_key::alt_h}},
        {{"ab\033", "j", "\r"},
         false,
         {door_key::word(0x1E, 'a'), door_key::word(0x30, 'b'), door_key::alt_j, door_key::enter}},
        {{"\033[1;", "5A", "x"}, false, {door_key::word(0x2D, 'x')}},
        {{"\xe2", "\x96", "\x91"}, false, {door_key::word(0, 0xB0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.chunks));
        // Compares number and order too. For "\033[1;", "5A", "x" the six bytes of the sequence
        // are dropped once complete, and x alone remains as 0x2D78.
        EXPECT_EQ(decode_stream(c.chunks, c.pause_at_end), c.keys);
    }
}
