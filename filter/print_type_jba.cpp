// Print type and job accounting rows of the job header: how the device holds
// the job, what it calls it, whom it charges, and which client sent it.
#include "filter/command_table.h"
#include "filter/host_identity.h"
#include "filter/ticket.h"

namespace {

using vl::Empty;
using vl::Is;
using vl::IsNot;
using vl::NonEmpty;
using vl::RowsAreWellFormed;

// These are the printType values the print type rows test. With 1, no row holds: rows 8, 10 and 11
// exclude it, and every other row needs a specific other type, so the header gets neither a hold
// row nor a job-name row.
constexpr int OptionSecurePrintNone = 1;
// Secure print with a user name and a password passes rows 1, 2, 8 and 9 plus one job-name row:
// HOLD=STORE, HOLDTYPE=PRIVATE, USERNAME and HOLDENCRYPTKEY. Without a password, rows 2 and 9 drop
// out. Without a user name, only a job-name row is left.
constexpr int OptionSecurePrint = 2;
// For sample print, HOLD=PROOF (row 3) and USERNAME (row 8) both need a user name; the job-name
// rows do not.
constexpr int OptionSamplePrint = 3;
// Delayed print is kept out of the USERNAME row 8. It gets the @PRTM attribute of row 12 only when
// a delay time is set, plus a job-name row.
constexpr int OptionDelayPrint = 4;
// Mailbox print is also kept out of row 8. Rows 4 and 6 test nothing more, so BOXSTORE and
// BOXNUMBER hold for every such job, whatever the box number holds. PRIVATE and BOXENCRYPTKEY need
// a mailbox password.
constexpr int OptionMBN = 5;
// These are the documentNameType values. 1 takes PTStdDocumentName (row 10) and 2 takes the typed
// PT.documentName (row 11). Each row also needs its name non-empty and printType other than 1, so
// any other value writes no JOBNAME.
constexpr int OptionDocumentNameAutoRetrieve = 1;
constexpr int OptionDocumentNameEnterName = 2;
// These are the manageType values. 1 opens the admin table, and 2 opens rows 8-31 of the common
// table; every one of those rows tests manageType, so at most one group applies. Common rows 1-7
// test no mode and hold for any manageType, including values that select neither group.
constexpr int JBAModeListAdmin = 1;
constexpr int JBAModeListUser = 2;
// 1 means selected for userSetting, userInput, inputAuth and inputStorage in user mode, and for
// inputAuth and inputStorage in admin rows 13-24. userSetting and userInput are tested separately,
// so with both at 1 the fixed group and the entered group both hold, each with its own @JOAU row.
constexpr int OptionUserInputTypeSelected = 1;
// These are the userIDType values. 1 sends StdJBAUserName (row 8), which is the first bytes of
// StdUserName, so it needs StdUserName non-empty. 2 sends the typed JB.userID (row 9). Each choice
// has its own @JOEP pair whose conditions split on an empty or non-empty password, so one @JOEP
// row goes with whichever @JOAU holds.
constexpr int OptionComInUserTypeUseLogin = 1;
constexpr int OptionComInUserTypeEnterName = 2;
// These are the admin-mode counterparts, with the same numbers. They are tested against
// adminUserSetting, adminUserInput and adminUserIDType in the admin table, where rows 1-6 pair
// @JOAU and @JOEP in the same way as user rows 8-13.
constexpr int OptionUserInputTypeSelectedAdmin = 1;
constexpr int OptionComInUserTypeUseLoginAdmin = 1;
constexpr int OptionComInUserTypeEnterNameAdmin = 2;

// Short aliases keep each row on one line. Because the rows are constexpr and these objects are
// not const, a row can only refer to a field, never hold its value. The fields are therefore read
// when a table is output, with whatever they hold at that moment.
constexpr vl::VpjlOptionPrintType &PT = vpjlOptionPrintType;
// JB.ipAddress is only tested for emptiness: both @HOAD rows send IPAddressStr. Row 5 holds
// whenever JB.ipAddress is non-empty, even with IPAddressStr empty. Row 6 holds only when
// JB.ipAddress is empty and a lookup filled IPAddressStr.
constexpr vl::VpjlOptionJBA &JB = vpjlOptionJBA;

// Rows: format (quotes and line ends as the device gets them), values for the
// placeholders in order, conditions (all must hold, tested in order).
// clang-format off
constexpr FmtTableEntry kPrintTypeFmtTable[] = {
/* 1*/ {"@PJL SET HOLD=STORE\n",                               {},                     {Is(PT.printType, OptionSecurePrint), NonEmpty(PT.userName)}},
/* 2*/ {"@PJL SET HOLDTYPE=PRIVATE\n",                         {},                     {Is(PT.printType, OptionSecurePrint), NonEmpty(PT.userName), NonEmpty(PT.password)}},
/* 3*/ {"@PJL SET HOLD=PROOF\n",                               {},                     {Is(PT.printType, OptionSamplePrint), NonEmpty(PT.userName)}},
/* 4*/ {"@PJL SET HOLD=BOXSTORE\n",                            {},                     {Is(PT.printType, OptionMBN)}},
/* 5*/ {"@PJL SET HOLDTYPE=PRIVATE\n",                         {},                     {Is(PT.printType, OptionMBN), NonEmpty(PT.mailboxPassword)}},
/* 6*/ {"@PJL SET BOXNUMBER=%s\r\n",                           {PT.mailboxNumber},     {Is(PT.printType, OptionMBN)}},
/* 7*/ {"@PJL SET BOXENCRYPTKEY=\"%s\"\r\n",                   {PT.mailboxPassword},   {Is(PT.printType, OptionMBN), NonEmpty(PT.mailboxPassword)}},
/* 8*/ {"@PJL SET USERNAME=\"%s\"\r\n",                        {PT.userName},          {IsNot(PT.printType, OptionSecurePrintNone), IsNot(PT.printType, OptionDelayPrint), IsNot(PT.printType, OptionMBN), NonEmpty(PT.userName)}},
/* 9*/ {"@PJL SET HOLDENCRYPTKEY=\"%s\"\r\n",                  {PT.password},          {Is(PT.printType, OptionSecurePrint), NonEmpty(PT.userName), NonEmpty(PT.password)}},
/*10*/ {"@PJL SET JOBNAME=\"%s\"\r\n",                         {PTStdDocumentName},    {IsNot(PT.printType, OptionSecurePrintNone), Is(PT.documentNameType, OptionDocumentNameAutoRetrieve), NonEmpty(PTStdDocumentName)}},
/*11*/ {"@PJL SET JOBNAME=\"%s\"\r\n",                         {PT.documentName},      {IsNot(PT.printType, OptionSecurePrintNone), Is(PT.documentNameType, OptionDocumentNameEnterName), NonEmpty(PT.documentName)}},
/*12*/ {"@PJL SET JOBATTR=\"@PRTM=%s\"\r\n",                   {PT.delayPrintTime},    {Is(PT.printType, OptionDelayPrint), NonEmpty(PT.delayPrintTime)}},
};

// Administrator mode: rows 1-12 the user information fixed in the panel,
// rows 13-24 the information entered at job time.
constexpr FmtTableEntry kJBAFmtTableAdmin[] = {
/* 1*/ {"@PJL SET JOBATTR=\"@JOAU=%s\"\r\n",   {StdJBAUserName},         {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Is(JB.adminUserIDType, OptionComInUserTypeUseLoginAdmin), NonEmpty(StdUserName)}},
/* 2*/ {"@PJL SET JOBATTR=\"@JOAU=%s\"\r\n",   {JB.adminUserID},         {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Is(JB.adminUserIDType, OptionComInUserTypeEnterNameAdmin), NonEmpty(JB.adminUserID)}},
/* 3*/ {"@PJL SET JOBATTR=\"@JOEP=%s\"\r\n",   {JB.adminUserPassword},   {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Is(JB.adminUserIDType, OptionComInUserTypeUseLoginAdmin), NonEmpty(StdUserName), NonEmpty(JB.adminUserPassword)}},
/* 4*/ {"@PJL SET JOBATTR=\"@JOEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Is(JB.adminUserIDType, OptionComInUserTypeUseLoginAdmin), NonEmpty(StdUserName), Empty(JB.adminUserPassword)}},
/* 5*/ {"@PJL SET JOBATTR=\"@JOEP=%s\"\r\n",   {JB.adminUserPassword},   {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Is(JB.adminUserIDType, OptionComInUserTypeEnterNameAdmin), NonEmpty(JB.adminUserID), NonEmpty(JB.adminUserPassword)}},
/* 6*/ {"@PJL SET JOBATTR=\"@JOEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Is(JB.adminUserIDType, OptionComInUserTypeEnterNameAdmin), NonEmpty(JB.adminUserID), Empty(JB.adminUserPassword)}},
/* 7*/ {"@PJL SET JOBATTR=\"@JOAD=%s\"\r\n",   {JB.adminDomainName},     {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), NonEmpty(JB.adminDomainName)}},
/* 8*/ {"@PJL SET JOBATTR=\"@DAID=%s\"\r\n",   {JB.adminAccountID},      {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), NonEmpty(JB.adminAccountID)}},
/* 9*/ {"@PJL SET JOBATTR=\"@DAID=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), Empty(JB.adminAccountID)}},
/*10*/ {"@PJL SET JOBATTR=\"@ACID=%s\"\r\n",   {JB.adminStorageID},      {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), NonEmpty(JB.adminStorageID)}},
/*11*/ {"@PJL SET JOBATTR=\"@ACEP=%s\"\r\n",   {JB.adminStoragePassword},{Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), NonEmpty(JB.adminStorageID), NonEmpty(JB.adminStoragePassword)}},
/*12*/ {"@PJL SET JOBATTR=\"@ACEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserSetting, OptionUserInputTypeSelectedAdmin), NonEmpty(JB.adminStorageID), Empty(JB.adminStoragePassword)}},
/*13*/ {"@PJL SET JOBATTR=\"@JOAU=%s\"\r\n",   {JB.inputUserID},         {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputUserID)}},
/*14*/ {"@PJL SET JOBATTR=\"@JOEP=%s\"\r\n",   {JB.inputUserPassword},   {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputUserID), NonEmpty(JB.inputUserPassword)}},
/*15*/ {"@PJL SET JOBATTR=\"@JOEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputAuth, OptionUserInputTypeSelected), Empty(JB.inputUserPassword), NonEmpty(JB.inputUserID)}},
/*16*/ {"@PJL SET JOBATTR=\"@JOAD=%s\"\r\n",   {JB.inputDomainName},     {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputDomainName)}},
/*17*/ {"@PJL SET JOBATTR=\"@DAID=%s\"\r\n",   {JB.inputAccountID},      {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputAccountID)}},
/*18*/ {"@PJL SET JOBATTR=\"@DAID=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputAuth, OptionUserInputTypeSelected), Empty(JB.inputAccountID)}},
/*19*/ {"@PJL SET JOBATTR=\"@DAID=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputStorage, OptionUserInputTypeSelected)}},
/*20*/ {"@PJL SET JOBATTR=\"@ACID=%s\"\r\n",   {JB.inputStorageID},      {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputStorage, OptionUserInputTypeSelected), NonEmpty(JB.inputStorageID)}},
/*21*/ {"@PJL SET JOBATTR=\"@JOAU=UnknownUser\"\n", {},                  {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputStorage, OptionUserInputTypeSelected)}},
/*22*/ {"@PJL SET JOBATTR=\"@JOEP=\"\n",       {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputStorage, OptionUserInputTypeSelected)}},
/*23*/ {"@PJL SET JOBATTR=\"@ACEP=%s\"\r\n",   {JB.inputStoragePassword},{Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputStorage, OptionUserInputTypeSelected), NonEmpty(JB.inputStorageID), NonEmpty(JB.inputStoragePassword)}},
/*24*/ {"@PJL SET JOBATTR=\"@ACEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListAdmin), Is(JB.adminUserInput, OptionUserInputTypeSelectedAdmin), Is(JB.inputStorage, OptionUserInputTypeSelected), NonEmpty(JB.inputStorageID), Empty(JB.inputStoragePassword)}},
};

// Rows 1-7 in both modes (the client); user mode: rows 8-19 the fixed user
// information, rows 20-31 the information entered at job time.
constexpr FmtTableEntry kJBAFmtTableCommon[] = {
/* 1*/ {"@PJL SET JOBATTR=\"@CNAM=%s\"\n",     {HostNameStr},            {NonEmpty(HostNameStr)}},
/* 2*/ {"@PJL SET JOBATTR=\"@CNAM=UnknownHost\"\n", {},                  {Empty(HostNameStr)}},
/* 3*/ {"@PJL SET JOBATTR=\"@LUNA=%s\"\n",     {StdUserName},            {NonEmpty(StdUserName)}},
/* 4*/ {"@PJL SET JOBATTR=\"@LUNA=UnknownUser\"\n", {},                  {Empty(StdUserName)}},
/* 5*/ {"@PJL SET JOBATTR=\"@HOAD=%s\"\n",     {IPAddressStr},           {NonEmpty(JB.ipAddress)}},
/* 6*/ {"@PJL SET JOBATTR=\"@HOAD=%s\"\n",     {IPAddressStr},           {Empty(JB.ipAddress), NonEmpty(IPAddressStr)}},
/* 7*/ {"@PJL SET JOBATTR=\"@NLPP=%s\"\n",     {StdNUpInfo},             {NonEmpty(StdNUpInfo)}},
/* 8*/ {"@PJL SET JOBATTR=\"@JOAU=%s\"\r\n",   {StdJBAUserName},         {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Is(JB.userIDType, OptionComInUserTypeUseLogin), NonEmpty(StdUserName)}},
/* 9*/ {"@PJL SET JOBATTR=\"@JOAU=%s\"\r\n",   {JB.userID},              {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Is(JB.userIDType, OptionComInUserTypeEnterName), NonEmpty(JB.userID)}},
/*10*/ {"@PJL SET JOBATTR=\"@JOEP=%s\"\r\n",   {JB.userPassword},        {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Is(JB.userIDType, OptionComInUserTypeUseLogin), NonEmpty(StdUserName), NonEmpty(JB.userPassword)}},
/*11*/ {"@PJL SET JOBATTR=\"@JOEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Is(JB.userIDType, OptionComInUserTypeUseLogin), NonEmpty(StdUserName), Empty(JB.userPassword)}},
/*12*/ {"@PJL SET JOBATTR=\"@JOEP=%s\"\r\n",   {JB.userPassword},        {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Is(JB.userIDType, OptionComInUserTypeEnterName), NonEmpty(JB.userID), NonEmpty(JB.userPassword)}},
/*13*/ {"@PJL SET JOBATTR=\"@JOEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Is(JB.userIDType, OptionComInUserTypeEnterName), NonEmpty(JB.userID), Empty(JB.userPassword)}},
/*14*/ {"@PJL SET JOBATTR=\"@JOAD=%s\"\r\n",   {JB.domainName},          {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), NonEmpty(JB.domainName)}},
/*15*/ {"@PJL SET JOBATTR=\"@DAID=%s\"\r\n",   {JB.accountID},           {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), NonEmpty(JB.accountID)}},
/*16*/ {"@PJL SET JOBATTR=\"@DAID=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), Empty(JB.accountID)}},
/*17*/ {"@PJL SET JOBATTR=\"@ACID=%s\"\r\n",   {JB.storageID},           {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), NonEmpty(JB.storageID)}},
/*18*/ {"@PJL SET JOBATTR=\"@ACEP=%s\"\r\n",   {JB.storagePassword},     {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), NonEmpty(JB.storageID), NonEmpty(JB.storagePassword)}},
/*19*/ {"@PJL SET JOBATTR=\"@ACEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userSetting, OptionUserInputTypeSelected), NonEmpty(JB.storageID), Empty(JB.storagePassword)}},
/*20*/ {"@PJL SET JOBATTR=\"@JOAU=%s\"\r\n",   {JB.inputUserID},         {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputUserID)}},
/*21*/ {"@PJL SET JOBATTR=\"@JOEP=%s\"\r\n",   {JB.inputUserPassword},   {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputUserID), NonEmpty(JB.inputUserPassword)}},
/*22*/ {"@PJL SET JOBATTR=\"@JOEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputAuth, OptionUserInputTypeSelected), Empty(JB.inputUserPassword), NonEmpty(JB.inputUserID)}},
/*23*/ {"@PJL SET JOBATTR=\"@JOAD=%s\"\r\n",   {JB.inputDomainName},     {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputDomainName)}},
/*24*/ {"@PJL SET JOBATTR=\"@DAID=%s\"\r\n",   {JB.inputAccountID},      {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputAuth, OptionUserInputTypeSelected), NonEmpty(JB.inputAccountID)}},
/*25*/ {"@PJL SET JOBATTR=\"@DAID=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputAuth, OptionUserInputTypeSelected), Empty(JB.inputAccountID)}},
/*26*/ {"@PJL SET JOBATTR=\"@DAID=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputStorage, OptionUserInputTypeSelected)}},
/*27*/ {"@PJL SET JOBATTR=\"@ACID=%s\"\r\n",   {JB.inputStorageID},      {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputStorage, OptionUserInputTypeSelected), NonEmpty(JB.inputStorageID)}},
/*28*/ {"@PJL SET JOBATTR=\"@JOAU=UnknownUser\"\n", {},                  {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputStorage, OptionUserInputTypeSelected)}},
/*29*/ {"@PJL SET JOBATTR=\"@JOEP=\"\n",       {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputStorage, OptionUserInputTypeSelected)}},
/*30*/ {"@PJL SET JOBATTR=\"@ACEP=%s\"\r\n",   {JB.inputStoragePassword},{Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputStorage, OptionUserInputTypeSelected), NonEmpty(JB.inputStorageID), NonEmpty(JB.inputStoragePassword)}},
/*31*/ {"@PJL SET JOBATTR=\"@ACEP=\"\r\n",     {},                       {Is(JB.manageType, JBAModeListUser), Is(JB.userInput, OptionUserInputTypeSelected), Is(JB.inputStorage, OptionUserInputTypeSelected), NonEmpty(JB.inputStorageID), Empty(JB.inputStoragePassword)}},
};
// clang-format on

static_assert(std::size(kPrintTypeFmtTable) == 12 && RowsAreWellFormed(kPrintTypeFmtTable));
// Adding or removing a row means changing the count here too, which keeps the row numbers in the
// table comments in step with the arrays.
static_assert(std::size(kJBAFmtTableAdmin) == 24 && RowsAreWellFormed(kJBAFmtTableAdmin));
static_assert(std::size(kJBAFmtTableCommon) == 31 && RowsAreWellFormed(kJBAFmtTableCommon));

} // namespace

// These spans give code outside this file views of the internal arrays without copying them. The
// arrays have static storage, so the views stay valid for the whole run and carry the row counts.
const std::span<const FmtTableEntry> PrintTypeFmtTable = kPrintTypeFmtTable;
const std::span<const FmtTableEntry> JBAFmtTableAdmin = kJBAFmtTableAdmin;
// In the common rows, @CNAM falls back to UnknownHost and @LUNA to UnknownUser when their buffers
// are empty. Each pair splits on emptiness, so exactly one row of each pair holds. @NLPP needs
// StdNUpInfo non-empty.
const std::span<const FmtTableEntry> JBAFmtTableCommon = kJBAFmtTableCommon;

// The whole print type table is handed over at once; which of its rows reach the header is left to
// their conditions.
void PrintTypeOutputVPJLCommandFromFilter() {
    OutputVPJLCommandFromArray(PrintTypeFmtTable);
}

void JBAOutputVPJLCommandFromFilter() {
    // The admin table is passed before the common one. Outside admin mode none of its rows hold,
    // because each of them tests manageType against 1.
    OutputVPJLCommandFromArray(JBAFmtTableAdmin);
    OutputVPJLCommandFromArray(JBAFmtTableCommon);
}
