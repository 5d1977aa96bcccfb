// Dialog requests: the asynchronous ones are records of the asynchronous list
// whose dialogs run one at a time on a dialog thread (a dialog program blocks
// while it is open), so the game keeps running; the record's per-frame hook
// sees the answer and makes the record ready.
#include "services/Dialogs.h"

#include <locale.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Debug_Hooks.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "services/Function_Debug.h"
#include "sys/SysText.h"
#include "sys/window/SysDialogs.h"

namespace {

const char* const kDialogNoText = nullptr;  // a number pair of DsMap_CreateWithPairs
// The file dialogs' default name: the bytes of their 260-byte name buffer
// before its terminating zero.
constexpr size_t kDialogFileNameMax = 259;

struct DialogJob {
    SysDialogRequest request;
    SysDialogAnswer answer;  // the dialog thread's until done is set
    std::atomic<bool> done{false};
    // Its request went undelivered (the game ended): the dialog thread wipes
    // the answer once the dialog closes. Set and read under the line's lock.
    bool abandoned = false;
};

class DIALOG_REQ_CONTEXT : public HTTP_REQ_CONTEXT {
public:
    ~DIALOG_REQ_CONTEXT() override;
    std::shared_ptr<DialogJob> job;
};

// The asynchronous dialogs not yet shown, oldest first, and the one on show
// (main thread only): the next is shown once the last one's event is out.
std::deque<std::shared_ptr<DialogJob>> s_dialogWaiting;
std::shared_ptr<DialogJob> s_dialogOnShow;
void Dialog_ShowNext();

// The dialog thread lives until the process ends, so what it waits on is
// never destroyed.
struct DialogLine {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<DialogJob>> queue;
    int32_t pending = 0;
    bool threadStarted = false;
};
DialogLine& Dialog_Line()
{
    static DialogLine* line = new DialogLine();
    return *line;
}

void Dialog_ThreadLoop()
{
    for (;;) {
        std::shared_ptr<DialogJob> job;
        DialogLine& line = Dialog_Line();
        {
            std::unique_lock<std::mutex> lock(line.lock);
            line.wake.wait(lock, [&line] { return !line.queue.empty(); });
            job = line.queue.front();
            line.queue.pop_front();
            // Dropped before it could be shown: no one waits for its answer.
            if (job->abandoned) {
                job->done = true;
                --line.pending;
                lock.unlock();
                line.wake.notify_all();
                continue;
            }
        }
        SysDialog_Run(job->request, &job->answer);
        {
            std::lock_guard<std::mutex> lock(line.lock);
            if (job->abandoned) {
                SysDialog_Wipe(job->answer.password);
                SysDialog_Wipe(job->answer.text);
            }
            job->done = true;
            --line.pending;
        }
        line.wake.notify_all();
    }
}

void Dialog_Enqueue(const std::shared_ptr<DialogJob>& job)
{
    DialogLine& line = Dialog_Line();
    std::lock_guard<std::mutex> lock(line.lock);
    if (!line.threadStarted) {
        std::thread(Dialog_ThreadLoop).detach();
        line.threadStarted = true;
    }
    line.queue.push_back(job);
    ++line.pending;
    line.wake.notify_all();
}

void Dialog_ShowNext()
{
    if (s_dialogOnShow || s_dialogWaiting.empty()) return;
    s_dialogOnShow = s_dialogWaiting.front();
    s_dialogWaiting.pop_front();
    Dialog_Enqueue(s_dialogOnShow);
}

// The request's dialog has been answered and delivered (or dropped).
void Dialog_Finished(const std::shared_ptr<DialogJob>& job)
{
    for (auto it = s_dialogWaiting.begin(); it != s_dialogWaiting.end(); ++it)
        if (*it == job) {
            s_dialogWaiting.erase(it);
            break;
        }
    if (s_dialogOnShow == job) s_dialogOnShow.reset();
    Dialog_ShowNext();
}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT()
{
    if (!job) return;
    {
        // While its dialog is still open the answer is being written on the
        // dialog thread: that thread wipes it when the dialog closes.
        DialogLine& line = Dialog_Line();
        std::lock_guard<std::mutex> lock(line.lock);
        if (job->done) {
            SysDialog_Wipe(job->answer.password);
            SysDialog_Wipe(job->answer.text);
        } else {
            job->abandoned = true;
            // Its dialog, if a program shows it now, is closed: left open it
            // would outlast the game and hold back the next one's dialogs.
            if (s_dialogOnShow == job) SysDialog_EndRunningProgram();
        }
    }
    Dialog_Finished(job);
}

void Dialog_Step(HTTP_REQ_CONTEXT* base)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    if (r->m_state.load() != ASYNC_STATE_READY && r->job->done) r->m_state.store(ASYNC_STATE_READY);
}

// Input and question dialogs: "id", "result", "value", "status".
int32_t Dialog_TextResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncLoad)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    const SysDialogAnswer& a = r->job->answer;
    const std::string text = a.ok ? a.text : "";
    *asyncLoad = DsMap_CreateWithPairs(4, "id", double(r->m_id), kDialogNoText, "result", 0.0, text.c_str(), "value",
                                       Dialog_AnswerNumber(text.c_str()), kDialogNoText, "status", a.ok ? 1.0 : 0.0,
                                       kDialogNoText);
    return ASYNC_DIALOG;
}

// How a question was answered, on the error console: said when it closes,
// for the modal question and the asynchronous one alike.
void Dialog_LogQuestionAnswer(bool yes)
{
    ErrorConsole_Output(yes ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
}

// The asynchronous question's map is the input dialogs' one.
int32_t Dialog_QuestionResult(HTTP_REQ_CONTEXT* base, void* user, int32_t* asyncLoad)
{
    Dialog_LogQuestionAnswer(static_cast<DIALOG_REQ_CONTEXT*>(base)->job->answer.ok);
    return Dialog_TextResult(base, user, asyncLoad);
}

int32_t Dialog_MessageResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncLoad)
{
    *asyncLoad = DsMap_CreateWithPairs(2, "id", double(base->m_id), kDialogNoText, "status", 1.0, kDialogNoText);
    return ASYNC_DIALOG;
}

// Login: "id", "username", "password", "status" (user-name length + 1 after OK
// with a name, else 0). The password is wiped once the map has it.
int32_t Dialog_LoginResult(HTTP_REQ_CONTEXT* base, void*, int32_t* asyncLoad)
{
    auto* r = static_cast<DIALOG_REQ_CONTEXT*>(base);
    SysDialogAnswer& a = r->job->answer;
    const std::string user = a.ok ? a.text : "";
    const double status = a.ok && !user.empty() ? static_cast<double>(user.size() + 1) : 0.0;
    *asyncLoad = DsMap_CreateWithPairs(4, "id", double(r->m_id), kDialogNoText, "username", 0.0, user.c_str(),
                                       "password", 0.0, a.ok ? a.password.c_str() : "", "status", status,
                                       kDialogNoText);
    SysDialog_Wipe(a.password);
    a.password.clear();
    return ASYNC_DIALOG;
}

// Cuts a text handed to a dialog to its buffer's most bytes, before a
// character rather than inside one: the dialog programs refuse a text that is
// not UTF-8, and the dialog would never show.
void Dialog_CutText(std::string* text, size_t most)
{
    text->resize(SysText_CutBeforeCharacter(text->data(), text->size(), most));
}

int32_t Dialog_StartAsync(SysDialogKind kind, AsyncCompletion completion, const char* caption, const char* prompt,
                          const char* defaultText, const char* password = nullptr)
{
    auto job = std::make_shared<DialogJob>();
    job->request.kind = kind;
    job->request.caption = caption ? caption : "";
    job->request.prompt = prompt ? prompt : "";
    job->request.defaultText = defaultText ? defaultText : "";
    Dialog_CutText(&job->request.defaultText, SYS_DIALOG_TEXT_MAX);
    job->request.defaultPassword = password ? password : "";
    Dialog_CutText(&job->request.defaultPassword, SYS_DIALOG_TEXT_MAX);
    auto* r = new DIALOG_REQ_CONTEXT();
    r->job = job;
    r->Construct(nullptr, 0, completion, nullptr, nullptr, false);
    r->m_step = Dialog_Step;
    s_dialogWaiting.push_back(job);
    Dialog_ShowNext();
    return r->m_id;
}

std::string s_dialogChosenPath;

// The save dialog's default extension: the text after the first '.' that
// follows the filter's first '|', up to the next '|' or ';' ("Text|*.txt"
// gives "txt"). A pattern with a wildcard there ("All|*.*") gives none.
std::string Dialog_DefaultExtension(const std::string& filter)
{
    const size_t bar = filter.find('|');
    const size_t dot = bar == std::string::npos ? std::string::npos : filter.find('.', bar + 1);
    if (dot == std::string::npos) return "";
    const size_t end = filter.find_first_of("|;", dot + 1);
    const std::string extension = filter.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    return extension.find_first_of("*? ") == std::string::npos ? extension : "";
}

// A name chosen without an extension of its own gets the default one, as the
// desktop system's save dialog gives it.
void Dialog_AddDefaultExtension(std::string* path, const std::string& filter)
{
    const std::string extension = Dialog_DefaultExtension(filter);
    const size_t cut = path->find_last_of('/');
    const size_t nameStart = cut == std::string::npos ? 0 : cut + 1;
    if (extension.empty() || nameStart >= path->size() || path->find('.', nameStart) != std::string::npos) return;
    *path += '.';
    *path += extension;
}

const char* Dialog_File(SysDialogKind kind, const char* filter, const char* name, const char* folder,
                        const char* title)
{
    SysDialogRequest request;
    request.kind = kind;
    request.filter = filter ? filter : "";
    request.defaultText = name ? name : "";
    Dialog_CutText(&request.defaultText, kDialogFileNameMax);
    request.folder = folder ? folder : "";
    request.caption = title ? title : "";
    SysDialogAnswer answer;
    if (!SysDialog_Run(request, &answer) || !answer.ok || answer.text.empty()) return nullptr;
    std::string chosen = answer.text;
    if (kind == SYS_DIALOG_SAVE_FILE) {
        Dialog_AddDefaultExtension(&chosen, request.filter);
        // The dialog asked about overwriting the name as typed; the name with
        // the extension added is another file, asked about here. No cancels.
        struct stat st {};
        if (chosen != answer.text && stat(chosen.c_str(), &st) == 0) {
            SysDialogRequest replace;
            replace.kind = SYS_DIALOG_QUESTION;
            replace.caption = request.caption;
            const size_t cut = chosen.find_last_of('/');
            replace.prompt = (cut == std::string::npos ? chosen : chosen.substr(cut + 1)) +
                             " already exists.\nDo you want to replace it?";
            SysDialogAnswer yes;
            if (!SysDialog_Run(replace, &yes) || !yes.ok) return nullptr;
        }
    }
    s_dialogChosenPath = chosen;
    return s_dialogChosenPath.c_str();
}

// A tracer (debugger) is attached to the process.
bool Dialog_DebuggerAttached()
{
    FILE* f = fopen("/proc/self/status", "r");
    if (f == nullptr) return false;
    char line[256];
    bool attached = false;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "TracerPid:", 10) == 0) attached = atoi(line + 10) != 0;
    fclose(f);
    return attached;
}

}  // namespace

bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, char** out)
{
    SysDialogRequest request;
    request.kind = SYS_DIALOG_INPUT;
    request.caption = caption ? caption : "";
    request.prompt = prompt ? prompt : "";
    request.defaultText = defaultText ? defaultText : "";
    Dialog_CutText(&request.defaultText, SYS_DIALOG_TEXT_MAX);
    SysDialogAnswer answer;
    if (g_DebugModalHook) g_DebugModalHook(true, false);
    const bool ran = SysDialog_Run(request, &answer);
    if (g_DebugModalHook) g_DebugModalHook(false, false);
    if (!ran || !answer.ok) return false;
    if (*out) MemoryManager::Free(*out);
    *out = static_cast<char*>(MemoryManager::Alloc(answer.text.size() + 1, __FILE__, __LINE__, false));
    memcpy(*out, answer.text.c_str(), answer.text.size() + 1);
    return true;
}

bool Dialog_ShowQuestion(const char* caption, const char* question)
{
    SysDialogRequest request;
    request.kind = SYS_DIALOG_QUESTION;
    request.caption = caption ? caption : "";
    request.prompt = question ? question : "";
    SysDialogAnswer answer;
    if (g_DebugModalHook) g_DebugModalHook(true, true);
    SysDialog_Run(request, &answer);
    if (g_DebugModalHook) g_DebugModalHook(false, true);
    Dialog_LogQuestionAnswer(answer.ok);
    return answer.ok;
}

int32_t InputQuery_ShowAsync(const char* caption, const char* prompt, const char* defaultText)
{
    return Dialog_StartAsync(SYS_DIALOG_INPUT, Dialog_TextResult, caption, prompt, defaultText);
}

int32_t Dialog_ShowQuestionAsync(const char* caption, const char* question)
{
    return Dialog_StartAsync(SYS_DIALOG_QUESTION, Dialog_QuestionResult, caption, question, nullptr);
}

int32_t Dialog_ShowMessageAsync(const char* caption, const char* message)
{
    return Dialog_StartAsync(SYS_DIALOG_MESSAGE, Dialog_MessageResult, caption, message, nullptr);
}

int32_t Dialog_LoginAsync(const char* userName, const char* password)
{
    return Dialog_StartAsync(SYS_DIALOG_LOGIN, Dialog_LoginResult, "Login", "", userName, password);
}

const char* Dialog_GetOpenFileName(const char* filter, const char* name, const char* folder, const char* title)
{
    return Dialog_File(SYS_DIALOG_OPEN_FILE, filter, name, folder, title);
}

const char* Dialog_GetSaveFileName(const char* filter, const char* name, const char* folder, const char* title)
{
    return Dialog_File(SYS_DIALOG_SAVE_FILE, filter, name, folder, title);
}

int32_t Dialog_ShowErrorCode(const char* text, bool canIgnore)
{
    // "BreakOnError": a breakpoint trap, but only when a debugger can take it;
    // without one the trap would end the process.
    if (g_DebugBreakOnError && Dialog_DebuggerAttached()) raise(SIGTRAP);
    SysDialogRequest request;
    request.kind = SYS_DIALOG_ERROR;
    request.caption = "Code Error";
    request.prompt = text ? text : "";
    request.canIgnore = canIgnore;
    SysDialogAnswer answer;
    SysDialog_Run(request, &answer);
    return answer.ok || !canIgnore ? 1 : 0;
}

double Dialog_AnswerNumber(const char* text)
{
    if (text == nullptr) return 0;
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    size_t digits = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p) ++digits;
    if (*p == '.')
        for (++p; isdigit(static_cast<unsigned char>(*p)); ++p) ++digits;
    if (digits == 0) return 0;
    // An exponent counts only when digits follow its sign.
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (isdigit(static_cast<unsigned char>(*e))) {
            p = e;
            while (isdigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    // The decimal text alone goes to the converter, with the C locale's point
    // (one past the range of a double reads as its infinity).
    static const locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string number(start, p);
    return strtod_l(number.c_str(), nullptr, s_cLocale);
}

void Dialog_WaitIdle()
{
    DialogLine& line = Dialog_Line();
    std::unique_lock<std::mutex> lock(line.lock);
    line.wake.wait(lock, [&line] { return line.pending == 0; });
}
