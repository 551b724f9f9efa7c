// ---- The output of an export -------------------------------------------------------------
#include "ktk/export/export_output.h"

#include "ktk/text/messages.h"
#include "ktk/text/terminal_output.h"
#include "platform/dos_files/file_copies.h"
#include "platform/dos_files/output_files.h"

namespace {

// Text is handed on in passes of at least 65536 bytes, except for the rest at closing.
constexpr std::size_t pass_size = 1 << 16;

void hand_on(ExportOutput& output)
{
    if (output.to_file)
        write_file_text(output.text, output.to_terminal ? visible_export_text(output.pending) : output.pending);
    else if (output.to_terminal)
        print_visible(output.pending);
    else
        print_bytes(output.pending);
    output.pending.clear();
}

}  // namespace

bool open_export_output(ExportOutput& output, const std::string& given, const LayerFile& database)
{
    // Twice the pass size leaves room for the addition that crosses the threshold: 65000 bytes
    // waiting plus a record of 2000 fit without a new allocation.
    output.pending.reserve(pass_size * 2);
    if (given.empty() || given == "-") {
        output.to_terminal = printing_to_terminal();
        return true;
    }
    output.to_file = true;
    if (!layer_file_from_argument(given, output.file))
        return false;
    // This must come before the output is created, or the export could replace the very database
    // it is reading.
    if (are_the_same_file(output.file, database)) {
        report_error(output.file.shown, "is the database itself");
        return false;
    }
    assign_text_file(output.text, output.file.name, output.file.folder);
    int result = create_output_file(output.text);
    if (result != dos_ok) {
        report_error(output.file.shown, "cannot be written: " + dos_error_text(result));
        return false;
    }
    // Asked only once the output is open, since the name given may be that of a terminal device;
    // hand_on then makes control characters visible there too.
    output.to_terminal = output_is_a_terminal(output.text);
    return true;
}

// Meant to be called after each addition to `pending`; below the threshold it does nothing, so
// close_export_output must still hand on the rest.
void pass_export_output(ExportOutput& output)
{
    if (output.pending.size() >= pass_size)
        hand_on(output);
}

bool close_export_output(ExportOutput& output, bool keep)
{
    // Standard output ignores `keep`: earlier passes are already out and cannot be taken back, so
    // the rest follows them.
    if (!output.to_file) {
        hand_on(output);
        return finish_output();
    }
    // Returns false without a message of its own, as the caller that gave up the export knows why.
    if (!keep) {
        abandon_text_file(output.text);
        return false;
    }
    // The last text must go in before the file is closed; the result of closing then decides
    // whether the export succeeded.
    hand_on(output);
    int result = close_text_file(output.text);
    if (result != dos_ok) {
        report_error(output.file.shown, "could not be written: " + dos_error_text(result));
        return false;
    }
    return true;
}
