/*
 * Checks the steps that turn a state into stored text and back: strict base64, sealing bytes under
 * a device key, sealing a whole state as JSON, and the text form of the key itself. A sealed value
 * is the base64 of a 12-byte IV, the cipher text and a 16-byte tag, and the length and damage
 * checks rely on that layout. Sealing and opening are tested against each other, and damaged input
 * has to give no value.
 */
#include "state/cipher.h"
#include "state/sealed_state.h"
#include "state/seed.h"

#include <gtest/gtest.h>

#include <regex>

namespace qelvo::state {
namespace {

// Repeats one byte, so calls with the same fill give equal keys and testKey(8) is a different key
// from the default.
DeviceKey testKey(unsigned char fill = 7) {
    DeviceKey k;
    k.fill(fill);
    return k;
}

TEST(Cipher, SealedFormIsIvCipherTextAndTagInOneLineOfBase64) {
    std::string plain = "{\"a\":\"字幕\"}";
    std::string sealed = *seal(plain, testKey());
    EXPECT_TRUE(std::regex_match(sealed, std::regex("[A-Za-z0-9+/]+=*")));
    // The cipher text is as long as the plain text: 14 bytes here, so 12 + 14 + 16 = 42.
    EXPECT_EQ(fromBase64(sealed)->size(), 12 + plain.size() + 16);
    EXPECT_EQ(open(sealed, testKey()), plain);
    // An empty text opens to a present empty string, which is not the same as failing to open.
    EXPECT_EQ(open(*seal("", testKey()), testKey()), "");
}

TEST(Cipher, EachSealHasAFreshIv) {
    AppState s = buildSeed();
    std::string a = *sealState(s, testKey());
    std::string b = *sealState(s, testKey());
    EXPECT_NE(a, b);
    EXPECT_NE(fromBase64(a)->substr(0, 12), fromBase64(b)->substr(0, 12));
    EXPECT_EQ(openState(a, testKey()), toJson(s));
    EXPECT_EQ(openState(b, testKey()), toJson(s));
}

TEST(Cipher, BuffersKeptAcrossSealsHoldOnlyTheNewestValue) {
    // Every length modulo 3 (the cipher text's tail is encoded with the tag),
    // growing and shrinking in the same buffers.
    const std::size_t sizes[] = {0, 1, 2, 3, 4, 5, 3000, 7, 2999, 0, 3001};
    std::string work, sealed;
    for (std::size_t size : sizes) {
        std::string plain(size, 'x');
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<char>('a' + i % 26);
        work = plain;
        ASSERT_TRUE(sealInPlace(work, testKey(), sealed));
        // Base64 takes four characters for each three bytes begun. Size 7 gives 35 bytes, 12
        // groups and 48 characters, so anything left over from the 3000 before it would show.
        EXPECT_EQ(sealed.size(), 4 * ((12 + size + 16 + 2) / 3)) << size;
        EXPECT_EQ(open(sealed, testKey()), plain) << size;
    }
}

TEST(Cipher, AnythingButAnIntactValueUnderTheKeyOpensToNothing) {
    const std::string sealed = *sealState(buildSeed(), testKey());
    std::string flipped = sealed;
    // The new character is still valid base64, so decoding succeeds and the tag has to catch the
    // change.
    flipped[sealed.size() / 2] = flipped[sealed.size() / 2] == 'A' ? 'B' : 'A';
    std::string tagFlipped = sealed;
    // Sixth from the end lies within the tag but before the last group of four, which may hold
    // padding.
    tagFlipped[sealed.size() - 6] = tagFlipped[sealed.size() - 6] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string text;
        DeviceKey key;
    } cases[] = {
        {"one character changed", flipped, testKey()},
        {"tag changed", tagFlipped, testKey()},
        {"another key", sealed, testKey(8)},
        {"not base64", "not base64!", testKey()},
        {"line break inside", sealed.substr(0, 8) + "\n" + sealed.substr(8), testKey()},
        {"too short for iv and tag", toBase64(std::string(27, 'x')), testKey()},
        {"empty", "", testKey()},
        {"plain text is json but not an object", *seal("[1,2]", testKey()), testKey()},
        {"plain text is not json", *seal("hello", testKey()), testKey()},
        {"plain text is not utf-8", *seal("{\"a\":\"\xff\"}", testKey()), testKey()},
    };
    // 27 bytes is one short of IV plus tag. The last three cases open correctly under the key and
    // must be refused when the plain text is read as JSON.
    for (const auto& c : cases) {
        EXPECT_FALSE(openState(c.text, c.key)) << c.what;
    }
}

TEST(Cipher, Base64IsStandardAndStrict) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="}};
    for (const auto& c : cases) {
        EXPECT_EQ(toBase64(c.bytes), c.text);
        EXPECT_EQ(fromBase64(c.text), c.bytes) << c.text;
    }
    // Missing, early or inner padding, the URL alphabet and surrounding white space are each
    // refused.
    for (const char* bad : {"Zg=", "Zg", "Z===", "Zg==Zg==", "Zm-v", "Zm_v", " Zm9v", "Zm9v\n"}) {
        EXPECT_FALSE(fromBase64(bad)) << bad;
    }
}

TEST(DeviceKeyText, SixtyFourLowerCaseHexDigits) {
    DeviceKey key;
    // Gives 1, 9, 17 and so on, hence "010911" below; the small first byte shows that leading
    // zeros are kept.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<unsigned char>(i * 8 + 1);
    std::string text = deviceKeyText(key);
    EXPECT_EQ(text.substr(0, 6), "010911");
    EXPECT_TRUE(std::regex_match(text, std::regex("[0-9a-f]{64}")));
    EXPECT_EQ(parseDeviceKey(text), key);

    std::string upper = text;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(parseDeviceKey(" " + upper + "\n"), key);
    for (std::string bad :
         {text.substr(1), text + "0", text.substr(0, 63) + "g", std::string(), std::string("secret")}) {
        EXPECT_FALSE(parseDeviceKey(bad)) << bad;
    }
    EXPECT_NE(makeDeviceKey(), makeDeviceKey());
}

}  // namespace
}  // namespace qelvo::state
