// The recording on the main form: its Config field and setting, its start
// with a run, and its state on the status line.
#include <chrono>

#include "app/Unit1.h"
#include "app/recording/DefaultFolder.h"
#include "app/textutil.h"
#include "framework/Forms.h"

namespace unit1 {

namespace {
constexpr const char* kSection = "System";
constexpr const char* kFolderKey = "Record Folder";
// At the session's end the disk gets this long to take what is queued: a
// hung network drive must not hold up the shut-down.
constexpr std::chrono::milliseconds kCloseLimit{2000};
}  // namespace

void TForm1::LoadRecordSettings() {
    cRecord->SetText(IniReadString(kSection, kFolderKey, ""));
    // Offered, never the program's own folder: Program Files is not for data.
    if (std::string folder = recording::DefaultRecordFolder(); !folder.empty()) cRecord->SetItems({std::move(folder)});
}

void TForm1::StartRecording(const std::string& folder) {
    recordingRun_ = !folder.empty();
    Recording.Start(folder);
}

void TForm1::CloseRecording() {
    recordingRun_ = false;
    Recording.Finish(kCloseLimit);
    const std::string text(textutil::StripBoth(cRecord->Text()));
    if (!text.empty() || SettingPresent(kSection, kFolderKey)) IniWriteString(kSection, kFolderKey, text);
}

void TForm1::AppendRecordStatus(std::string& text) const {
    if (!recordingRun_) return;
    // A failure is said once, here, for the rest of the run: never a box per
    // line. A run that records has none, whatever an earlier run met.
    if (!Recording.Active()) {
        if (const recording::FailureNote failure = Recording.Failure(); !failure.text.empty())
            text += "; " + failure.text;
        return;
    }
    text += "; recorded " + std::to_string(Recording.Written());
    if (const std::uint64_t dropped = Recording.Dropped()) text += ", " + std::to_string(dropped) + " not (queue full)";
}

}  // namespace unit1
