// Values sealed for the filter: the machine's key pair and the sealed form.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folders.h"
#include "platform/sealed_value.h"
#include "tests/support/test_support.h"

using vl::test::ScopedEnv;
using vl::test::TempDir;

namespace {

// The members are built in declaration order before SetUp runs. So dir exists before machine
// points VL_SYSTEM_PREFERENCES_DIR at a folder inside it, and every test starts with a fresh,
// empty preferences folder.
class SealedValueTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The private key goes to the scheduler's filter group: root's right.
        if (geteuid() != 0 || !getgrnam(vl::kSealKeyGroup))
            GTEST_SKIP() << "needs root and the group " << vl::kSealKeyGroup;
        std::string error;
        // The key pair must exist before it is read; the dereferences below assume both reads
        // succeed once EnsureSealKeyPair has.
        ASSERT_TRUE(vl::EnsureSealKeyPair(&error)) << error;
        publicKey = *vl::ReadSealPublicKey(&error);
        privateKey = *vl::ReadSealPrivateKey(&error);
    }
    TempDir dir;
    ScopedEnv machine{"VL_SYSTEM_PREFERENCES_DIR", dir.file("etc")};
    std::string publicKey, privateKey;
};

TEST_F(SealedValueTest, KeyPairFilesBelongToTheFiltersGroup) {
    struct stat st {};
    ASSERT_EQ(stat(vl::SealKeyPath().c_str(), &st), 0);
    // Masking with 07777 keeps only the permission bits and drops the file-type bits. 0640 lets
    // root read and write, the group read, and nobody else.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, getgrnam(vl::kSealKeyGroup)->gr_gid);
    ASSERT_EQ(stat(vl::SealPublicKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Set up again: the same pair; a lost public key comes back from the private one.
    std::string before = *vl::ReadWholeFile(vl::SealKeyPath());
    // Both files are captured before the public key is deleted. A second EnsureSealKeyPair must
    // keep the private key byte for byte and rebuild an identical public key from it.
    std::string shared = *vl::ReadWholeFile(vl::SealPublicKeyPath());
    ASSERT_TRUE(vl::RemoveItem(vl::SealPublicKeyPath()));
    std::string error;
    ASSERT_TRUE(vl::EnsureSealKeyPair(&error)) << error;
    EXPECT_EQ(vl::ReadWholeFile(vl::SealKeyPath()), before);
    EXPECT_EQ(vl::ReadWholeFile(vl::SealPublicKeyPath()), shared);
}

TEST_F(SealedValueTest, SealedTextOpensToTheValueWithThePrivateKeyOnly) {
    // The values cover a short one, an empty one, a 600-byte one, and one full of braces and an
    // equals sign.
    for (std::string clear : {std::string("4711"), std::string(""), std::string(600, 'x'),
                              std::string("FAEN=0312345678{20}{30}{40012fzJxWg==}{}comment")}) {
        std::optional<std::string> sealed = vl::SealValue(publicKey, clear);
        ASSERT_TRUE(sealed);
        EXPECT_TRUE(vl::IsSealedValue(*sealed)) << *sealed;
        // The empty value is skipped because find("") matches at position 0 in any string.
        EXPECT_TRUE(clear.empty() || sealed->find(clear) == std::string::npos);
        // Sealing the same value twice must give different text, so a sealed value never reveals
        // whether two values are equal.
        EXPECT_NE(vl::SealValue(publicKey, clear), sealed) << "each seal is new";
        EXPECT_EQ(vl::OpenSealedValue(privateKey, *sealed), clear);
        // Only text and no option delimiters: it travels as a CUPS option value.
        EXPECT_EQ(sealed->find_first_of(" '\"\\,"), std::string::npos) << *sealed;
    }
    // A public key that does not parse makes sealing fail rather than produce text.
    EXPECT_FALSE(vl::SealValue("short key", "4711"));
}

TEST_F(SealedValueTest, TamperedOrForeignTextDoesNotOpen) {
    std::string sealed = *vl::SealValue(publicKey, "4711");
    std::string flipped = sealed;
    size_t middle = sealed.size() / 2;
    // One character in the middle is changed to another base64 letter. B is chosen when it is
    // already A, so the text always changes.
    flipped[middle] = flipped[middle] == 'A' ? 'B' : 'A';
    TempDir other;
    std::string foreign;
    {
        // A second key pair in a separate folder makes foreign text that this fixture's private
        // key must refuse. The variable is restored when the block ends.
        ScopedEnv elsewhere("VL_SYSTEM_PREFERENCES_DIR", other.path());
        std::string error;
        ASSERT_TRUE(vl::EnsureSealKeyPair(&error)) << error;
        foreign = *vl::SealValue(*vl::ReadSealPublicKey(&error), "4711");
    }
    // Each candidate must be refused: the flipped text, the sealed text cut by four characters or
    // extended by four, the foreign text, the bare prefix, the prefix with non-base64 text, the
    // body without its prefix, and the plain value.
    for (const std::string &text :
         {flipped, sealed.substr(0, sealed.size() - 4), sealed + "AAAA", foreign,
          std::string(vl::kSealedPrefix), std::string(vl::kSealedPrefix) + "not base64!",
          sealed.substr(std::string(vl::kSealedPrefix).size()), std::string("4711")})
        EXPECT_FALSE(vl::OpenSealedValue(privateKey, text)) << text;
}

TEST_F(SealedValueTest, AMissingOrUnreadableKeyIsNamed) {
    // With the private key gone, reading it must fail with an error that names the missing path.
    ASSERT_TRUE(vl::RemoveItem(vl::SealKeyPath()));
    std::string error;
    EXPECT_FALSE(vl::ReadSealPrivateKey(&error));
    EXPECT_NE(error.find("cannot read the sealing key " + vl::SealKeyPath()), std::string::npos)
        << error;
    // A public key file that exists but holds other text is reported as holding no key, not as
    // unreadable.
    vl::test::WriteFile(vl::SealPublicKeyPath(), "not a key\n");
    EXPECT_FALSE(vl::ReadSealPublicKey(&error));
    EXPECT_NE(error.find("holds no key"), std::string::npos) << error;
}

} // namespace
