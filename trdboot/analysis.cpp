#include "trdboot/analysis.h"

#include <algorithm>
#include <deque>

#include "basic/constants.h"
#include "basic/keywords.h"
#include "trdos/catalogue.h"
#include "trdos/command.h"

namespace trdboot {

namespace {

namespace tk = basic::token;

constexpr int kEnd = -1;  // control leaves the program
constexpr uint16_t kFirstNumberPastProgram = 16384;

bool IsKeyword(const Item& item, uint8_t token) {
  return item.kind == Item::kKeyword && item.byte == token;
}

bool IsByte(const Item& item, uint8_t byte) {
  return item.kind == Item::kByte && item.byte == byte;
}

uint8_t Lower(uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}

bool IsWhole16(const Value& value) {
  return value.kind == Value::kNumber && value.number >= 0 && value.number <= 65535 &&
         value.number == static_cast<double>(static_cast<int32_t>(value.number));
}

// A jump statement's kind.
enum class Jump { kNone, kGoTo, kGoSub, kRun, kRestore, kList, kContinue };

Jump JumpOf(uint8_t keyword) {
  switch (keyword) {
    case tk::kGoTo:
      return Jump::kGoTo;
    case tk::kGoSub:
      return Jump::kGoSub;
    case tk::kRun:
      return Jump::kRun;
    case tk::kRestore:
      return Jump::kRestore;
    case tk::kList:
    case tk::kLlist:
      return Jump::kList;
    case tk::kContinue:
      return Jump::kContinue;
    default:
      return Jump::kNone;
  }
}

class Analyser {
 public:
  Analyser(const basic::Program& program, uint16_t autostart)
      : program_(program), autostart_(autostart) {}

  Analysis Run() {
    if (!Split()) return std::move(result_);
    Link();
    Reach();
    Classify();
    CheckLoads();
    for (const auto& variable : variables_)
      result_.variables.push_back({variable.first, variable.second});
    return std::move(result_);
  }

 private:
  void Refuse(Reason reason, int node) {
    if (result_.refusal.reason == Reason::kNone) result_.refusal = Finding{reason, node};
  }

  // The ROM keeps the lines in order of their numbers, each below 16384: a
  // higher one is where it finds the end of the program. Lines of one number
  // it runs one after the other, and a jump finds the first of them.
  bool KeptInOrder(std::size_t l) const {
    const uint16_t number = program_.lines[l].number;
    return number < kFirstNumberPastProgram && (l == 0 || number >= program_.lines[l - 1].number);
  }

  // Whether line l has the number of the line before it.
  bool RepeatsNumber(std::size_t l) const {
    return l > 0 && program_.lines[l].number == program_.lines[l - 1].number;
  }

  bool Split() {
    for (std::size_t l = 0; l < program_.lines.size(); ++l) {
      const SplitLine split = basic::SplitStatements(program_.lines[l].text);
      first_of_line_.push_back(static_cast<int>(result_.nodes.size()));
      if (split.fault != LineFault::kNone || !KeptInOrder(l)) {
        Node node;
        node.line = static_cast<int>(l);
        result_.nodes.push_back(node);
        Refuse(Reason::kUnreadableLine, static_cast<int>(result_.nodes.size()) - 1);
        return false;
      }
      for (std::size_t s = 0; s < split.statements.size(); ++s) {
        Node node;
        node.line = static_cast<int>(l);
        node.statement = static_cast<int>(s);
        node.span = split.statements[s];
        node.items = basic::ItemsOf(program_.lines[l].text, node.span.begin, node.span.end);
        result_.nodes.push_back(node);
      }
    }
    std::vector<std::vector<Item>> statements;
    for (const Node& node : result_.nodes) statements.push_back(node.items);
    constants_ = basic::Constants(statements, program_.variables);
    return true;
  }

  int FirstOfLine(std::size_t line) const {
    return line < first_of_line_.size() ? first_of_line_[line] : kEnd;
  }

  // The first statement of the first line numbered `number` or more.
  int Target(uint32_t number) const {
    for (std::size_t l = 0; l < program_.lines.size(); ++l) {
      if (program_.lines[l].number >= number) return FirstOfLine(l);
    }
    return kEnd;
  }

  int Fall(int i) const {
    const std::size_t next = static_cast<std::size_t>(i) + 1;
    if (next < result_.nodes.size() && result_.nodes[next].line == result_.nodes[i].line) {
      return static_cast<int>(next);
    }
    return FirstOfLine(static_cast<std::size_t>(result_.nodes[i].line) + 1);
  }

  // The loop variable of FOR or NEXT: its letter.
  static uint8_t LoopVariable(const Node& node) {
    return node.items.size() > 1 && node.items[1].kind == Item::kByte ? Lower(node.items[1].byte)
                                                                      : 0;
  }

  Value Argument(const Node& node) const { return Evaluate(node.items, 1, node.items.size()); }

  // Line numbers from `values`, all of them or none: false when there are
  // none or one is no whole number of 16 bits.
  static bool LineNumbersOf(const std::vector<double>& values, std::vector<uint16_t>* targets) {
    if (values.empty()) return false;
    for (double v : values) {
      Value value;
      value.kind = Value::kNumber;
      value.number = v;
      if (!IsWhole16(value)) return false;
    }
    for (double v : values) targets->push_back(static_cast<uint16_t>(v));
    return true;
  }

  // The targets of a GO TO's jump list; false for none.
  static bool ListTargetsOf(const Node& node, std::vector<uint16_t>* targets) {
    return LineNumbersOf(basic::JumpList(node.items, 1, node.items.size()), targets);
  }

  // The line numbers a jump's argument can name: a constant, one of the
  // few values of a sum of (constant AND condition) terms, or one of the
  // values its variables' constants give it. False for any other argument,
  // and for none.
  bool TargetsOf(const Node& node, std::vector<uint16_t>* targets) const {
    return LineNumbersOf(NumbersOf(ValuesWith(node.items, 1, node.items.size())), targets) ||
           LineNumbersOf(basic::PossibleValues(node.items, 1, node.items.size()), targets);
  }

  std::vector<Value> ValuesWith(const std::vector<Item>& items, std::size_t from,
                                std::size_t to) const {
    return basic::ValuesWith(items, from, to, constants_);
  }

  // The numbers of `values`; none when one is not a number.
  static std::vector<double> NumbersOf(const std::vector<Value>& values) {
    std::vector<double> numbers;
    for (const Value& value : values) {
      if (value.kind != Value::kNumber) return {};
      numbers.push_back(value.number);
    }
    return numbers;
  }

  // The 16-bit numbers items [from, to) can take, constants or the values
  // its variables' constants give it; false when one is anything else.
  bool AddressesOf(const std::vector<Item>& items, std::size_t from, std::size_t to,
                   std::vector<uint16_t>* addresses) const {
    const std::vector<Value> values = ValuesWith(items, from, to);
    if (values.empty()) return false;
    for (const Value& v : values) {
      if (!IsWhole16(v)) return false;
    }
    for (const Value& v : values) addresses->push_back(static_cast<uint16_t>(v.number));
    return true;
  }

  // The one 16-bit number items [from, to) can take.
  bool OneAddress(const std::vector<Item>& items, std::size_t from, std::size_t to,
                  uint16_t* address) const {
    std::vector<uint16_t> addresses;
    if (!AddressesOf(items, from, to, &addresses) || addresses.size() != 1) return false;
    *address = addresses[0];
    return true;
  }

  static bool IsTapeProgramLoad(const Node& node) {
    if (node.span.keyword != tk::kLoad || node.items.size() < 2) return false;
    return node.items[1].kind == Item::kString && node.items.size() == 2;
  }

  // A computed jump may land on any line.
  void Computed(int i, std::vector<int>& next) {
    computed_.push_back(i);
    for (std::size_t l = 0; l < first_of_line_.size(); ++l) next.push_back(first_of_line_[l]);
  }

  void MarkFallInto(std::size_t line) {
    if (line < falls_into_.size()) falls_into_[line] = true;
  }

  // The statement after i, noting a fall from one line into the next.
  void PushFall(int i, std::vector<int>& next) {
    const int to = Fall(i);
    next.push_back(to);
    const std::size_t line = static_cast<std::size_t>(result_.nodes[i].line);
    if (to == FirstOfLine(line + 1)) MarkFallInto(line + 1);
  }

  void Link() {
    falls_into_.assign(first_of_line_.size(), false);
    const int count = static_cast<int>(result_.nodes.size());
    successors_.assign(static_cast<std::size_t>(count), {});
    calls_.assign(static_cast<std::size_t>(count), false);
    std::vector<int> return_points;
    std::vector<int> returns;
    for (int i = 0; i < count; ++i) {
      const Node& node = result_.nodes[i];
      std::vector<int>& next = successors_[static_cast<std::size_t>(i)];
      const uint8_t keyword = node.span.keyword;
      const Jump jump = JumpOf(keyword);
      if (keyword == tk::kIf) {
        PushFall(i, next);
        next.push_back(FirstOfLine(static_cast<std::size_t>(node.line) + 1));
        MarkFallInto(static_cast<std::size_t>(node.line) + 1);
        continue;
      }
      if (jump == Jump::kGoTo || jump == Jump::kGoSub || jump == Jump::kRun) {
        const Value target = Argument(node);
        std::vector<uint16_t> targets;
        if (target.kind == Value::kNone && jump == Jump::kRun) {
          next.push_back(Target(0));
        } else if (TargetsOf(node, &targets) ||
                   (jump == Jump::kGoTo && ListTargetsOf(node, &targets))) {
          for (uint16_t t : targets) {
            const int to = Target(t);
            if (std::find(next.begin(), next.end(), to) == next.end()) next.push_back(to);
          }
          // A jump list out of its range goes on.
          if (jump == Jump::kGoTo && !basic::JumpList(node.items, 1, node.items.size()).empty()) {
            PushFall(i, next);
          }
        } else {
          Computed(i, next);
        }
        if (jump == Jump::kGoSub) {
          // The subroutine's return comes back here: the last edge stands
          // for it, so that a return goes to its own GO SUB.
          const int back = Fall(i);
          return_points.push_back(back);
          next.push_back(back);
          calls_[static_cast<std::size_t>(i)] = true;
          // A GO SUB that ends its line returns into the next one.
          if (back == FirstOfLine(static_cast<std::size_t>(node.line) + 1)) {
            MarkFallInto(static_cast<std::size_t>(node.line) + 1);
          }
        }
        continue;
      }
      if (jump == Jump::kContinue) {
        Computed(i, next);
        continue;
      }
      if (keyword == tk::kReturn) {
        returns.push_back(i);
        continue;
      }
      // SAVE waits for a key and writes to the tape deck, which the disk's
      // machine has as well: what follows it works with the user's own tape
      // on both machines, and is left as it is.
      if (keyword == tk::kStop || keyword == tk::kNew || keyword == tk::kSave ||
          IsTapeProgramLoad(node)) {
        continue;
      }
      PushFall(i, next);
      if (keyword == tk::kNext || keyword == tk::kFor) {
        const uint8_t variable = LoopVariable(node);
        const uint8_t partner = keyword == tk::kNext ? tk::kFor : tk::kNext;
        for (int k = 0; k < count; ++k) {
          const Node& other = result_.nodes[k];
          if (other.span.keyword == partner && LoopVariable(other) == variable) {
            next.push_back(Fall(k));
          }
        }
      }
    }
    for (int r : returns) successors_[static_cast<std::size_t>(r)] = return_points;
  }

  // Nodes reachable from `start`, not passing through `excluded`. A GO SUB
  // leads into its subroutine and, by its return edge, on after itself; a
  // RETURN inside a subroutine entered on the way goes back by that edge
  // alone, and only a RETURN of the code that `start` lies in goes to every
  // GO SUB's return point.
  std::vector<bool> ReachableFrom(const std::vector<int>& start, int excluded) const {
    const std::size_t count = result_.nodes.size();
    std::vector<bool> seen(2 * count, false);  // [called * count + node]
    std::deque<std::pair<int, bool>> queue;
    auto visit = [&](int n, bool called) {
      if (n == kEnd || n == excluded) return;
      const std::size_t at = (called ? count : 0) + static_cast<std::size_t>(n);
      if (seen[at]) return;
      seen[at] = true;
      queue.emplace_back(n, called);
    };
    for (int s : start) visit(s, false);
    while (!queue.empty()) {
      const int at = queue.front().first;
      const bool called = queue.front().second;
      queue.pop_front();
      const std::size_t i = static_cast<std::size_t>(at);
      if (called && result_.nodes[i].span.keyword == tk::kReturn) continue;
      const std::vector<int>& next = successors_[i];
      for (std::size_t k = 0; k < next.size(); ++k) {
        const bool into = calls_[i] && k + 1 < next.size();
        visit(next[k], called || into);
      }
    }
    std::vector<bool> reached(count, false);
    for (std::size_t n = 0; n < count; ++n) reached[n] = seen[n] || seen[count + n];
    return reached;
  }

  void Reach() {
    entry_ = autostart_ >= trdos::kNoAutostart ? Target(0) : Target(autostart_);
    result_.reachable = ReachableFrom({entry_}, kEnd);
    result_.entry = entry_;
    if (entry_ != kEnd) {
      result_.entry_again =
          ReachableFrom(successors_[static_cast<std::size_t>(entry_)], kEnd)[entry_];
    }
    result_.fallen_into.assign(falls_into_.begin(), falls_into_.end());
    for (int c : computed_) {
      if (result_.reachable[static_cast<std::size_t>(c)]) result_.computed_jump = true;
    }
    result_.stops_uncleared = StopsUncleared();
    result_.clears_first = ClearsFirst();
    for (std::size_t n = 0; n < result_.nodes.size(); ++n) {
      if (!result_.reachable[n] || result_.nodes[n].span.keyword != tk::kList) continue;
      const Value from = Argument(result_.nodes[n]);
      const uint32_t first = IsWhole16(from) ? static_cast<uint32_t>(from.number) : 0;
      result_.lists_from = std::min(result_.lists_from, first);
    }
  }

  // A variable a reachable statement makes: its name and what it takes.
  void NoteVariable(std::vector<uint8_t> name, uint32_t bytes) {
    for (auto& known : variables_) {
      if (known.first == name) {
        known.second = std::max(known.second, bytes);
        return;
      }
    }
    variables_.emplace_back(std::move(name), bytes);
  }

  // What a variable of this name takes: a number its name and 5 bytes, a
  // string 3 bytes and its text (`text` when known).
  static uint32_t VariableBytes(const std::vector<uint8_t>& name, uint32_t text) {
    if (name.back() == '$') return 3 + text;
    return static_cast<uint32_t>(name.size()) + 5;
  }

  // The room the variables of a reachable statement may take: LET, FOR,
  // INPUT, READ and DIM make them.
  void NoteVariables(const Node& node) {
    constexpr uint32_t kUnknownText = 64;  // a string whose length is not known
    constexpr uint32_t kForBytes = 19;     // a FOR variable: value, limit, step, line, statement
    const std::vector<Item>& items = node.items;
    const uint8_t keyword = node.span.keyword;
    std::size_t end = 0;
    if (keyword == tk::kLet || keyword == tk::kFor) {
      basic::Name name = basic::NameAt(items, 1, items.size(), &end);
      if (name.empty() || end >= items.size() || !IsByte(items[end], '=')) return;
      uint32_t text = kUnknownText;
      if (end + 2 == items.size() && items[end + 1].kind == Item::kString) {
        text = static_cast<uint32_t>(items[end + 1].text.size());
      }
      NoteVariable(name, keyword == tk::kFor ? kForBytes : VariableBytes(name, text));
      return;
    }
    if (keyword == tk::kInput || keyword == tk::kRead) {
      for (std::size_t k = 1; k < items.size(); ++k) {
        if (items[k].kind == Item::kString) continue;
        basic::Name name = basic::NameAt(items, k, items.size(), &end);
        if (name.empty()) continue;
        NoteVariable(name, VariableBytes(name, kUnknownText));
        k = end;
      }
      return;
    }
    if (keyword == tk::kDim) {
      basic::Name name = basic::NameAt(items, 1, items.size(), &end);
      if (name.empty() || end >= items.size() || !IsByte(items[end], '(')) return;
      const std::size_t close = PrimaryEnd(items, end, items.size());
      uint32_t elements = 1;
      const auto dims = SplitArguments(items, end + 1, close > end + 1 ? close - 1 : end + 1);
      for (const auto& dim : dims) {
        const Value size = Evaluate(items, dim.first, dim.second);
        elements =
            IsWhole16(size)
                ? std::min<uint32_t>(elements * static_cast<uint32_t>(std::max(size.number, 1.0)),
                                     65536u)
                : 65536u;
      }
      const uint32_t each = name.back() == '$' ? 1 : 5;
      NoteVariable(name, 4 + 2 * static_cast<uint32_t>(dims.size()) + each * elements);
    }
  }

  static bool ClearsScreen(const Node& node) {
    const uint8_t keyword = node.span.keyword;
    return keyword == tk::kCls || keyword == tk::kClear || keyword == tk::kRun;
  }

  static bool CallsCode(const Node& node) {
    for (const Item& item : node.items) {
      if (IsKeyword(item, tk::kUsr)) return true;
    }
    return false;
  }

  // A statement that neither prints nor can stop the program: a REM, or a
  // colour, BORDER, POKE, RANDOMIZE, jump, RESTORE or DATA of numbers
  // alone, or LET of a number to a name.
  static bool Quiet(const Node& node) {
    const uint8_t keyword = node.span.keyword;
    if (keyword == tk::kRem) return true;
    std::size_t from = 1;
    if (keyword == tk::kLet) {
      while (from < node.items.size() && node.items[from].kind == Item::kByte &&
             !IsByte(node.items[from], '=')) {
        ++from;
      }
      if (from == 1 || from >= node.items.size()) return false;
      ++from;
    } else {
      static const uint8_t kQuiet[] = {tk::kBorder,    tk::kPaper,   tk::kInk,   tk::kBright,
                                       tk::kFlash,     tk::kInverse, tk::kOver,  tk::kPoke,
                                       tk::kRandomize, tk::kGoTo,    tk::kGoSub, tk::kRestore,
                                       tk::kData};
      if (std::find(std::begin(kQuiet), std::end(kQuiet), keyword) == std::end(kQuiet)) {
        return false;
      }
    }
    for (std::size_t k = from; k < node.items.size(); ++k) {
      if (node.items[k].kind != Item::kNumber && !IsByte(node.items[k], ',')) return false;
    }
    return true;
  }

  // Whether the program can stop before anything clears the screen or
  // machine code takes over. Any statement can stop it with a report but a
  // quiet one or a tape load (which the disk makes a TR-DOS command).
  bool StopsUncleared() const {
    return !EveryWayFromEntry([](const Node& node) {
      if (ClearsScreen(node) || CallsCode(node)) return kCleared;
      if (node.span.keyword == tk::kLoad) {
        // Another program takes over, and is checked on its own.
        if (IsTapeProgramLoad(node)) return kCleared;
        return kGoOn;
      }
      return Quiet(node) ? kGoOn : kShown;
    });
  }

  // Whether every way from the start clears the screen before a statement
  // that could show it: only quiet statements before CLS, CLEAR or RUN.
  bool ClearsFirst() const {
    return EveryWayFromEntry([](const Node& node) {
      if (ClearsScreen(node)) return kCleared;
      return Quiet(node) ? kGoOn : kShown;
    });
  }

  enum Step { kCleared, kGoOn, kShown };

  // Whether `step` says kCleared before kShown on every way from the entry;
  // the end of the program shows the screen.
  template <typename StepOf>
  bool EveryWayFromEntry(StepOf step) const {
    if (entry_ == kEnd) return false;
    std::vector<bool> seen(result_.nodes.size(), false);
    std::deque<int> queue = {entry_};
    seen[static_cast<std::size_t>(entry_)] = true;
    while (!queue.empty()) {
      const int at = queue.front();
      queue.pop_front();
      const Step here = step(result_.nodes[static_cast<std::size_t>(at)]);
      if (here == kCleared) continue;
      if (here == kShown) return false;
      const std::vector<int>& next = successors_[static_cast<std::size_t>(at)];
      if (next.empty()) return false;
      for (int n : next) {
        if (n == kEnd) return false;
        if (!seen[static_cast<std::size_t>(n)]) {
          seen[static_cast<std::size_t>(n)] = true;
          queue.push_back(n);
        }
      }
    }
    return true;
  }

  // A constant address of PEEK or POKE in items [from, to): kept to be
  // moved when it lies in the channel area, else noted.
  void NoteAddress(const Node& node, std::size_t from, std::size_t to, std::vector<bool>& moved) {
    const std::vector<Item>& items = node.items;
    const Value address = Evaluate(items, from, to);
    if (!IsWhole16(address)) {
      std::vector<uint16_t> addresses;
      if (!AddressesOf(items, from, to, &addresses)) {
        result_.computed_address = true;
        return;
      }
      for (uint16_t a : addresses) result_.addresses.push_back({a, NodeIndex(node)});
      return;
    }
    const uint16_t value = static_cast<uint16_t>(address.number);
    if (value >= trdos::kChannelArea && value < trdos::kTapeProgramStart) {
      Relocation relocation;
      relocation.line = node.line;
      relocation.value = value;
      if (to == from + 1 && items[from].kind == Item::kNumber) {
        relocation.begin = items[from].begin;
        relocation.end = items[from].end;
      } else if (to == from + 2 && IsKeyword(items[from], tk::kVal) &&
                 items[from + 1].text.size() == 5 &&
                 items[from + 1].end == items[from + 1].begin + 7) {
        relocation.in_string = true;
        relocation.begin = items[from + 1].begin + 1;
        relocation.end = relocation.begin + 5;
      } else {
        result_.addresses.push_back({value, NodeIndex(node)});
        return;
      }
      result_.relocations.push_back(relocation);
      for (std::size_t k = from; k < to; ++k) moved[k] = true;
      return;
    }
    result_.addresses.push_back({value, NodeIndex(node)});
  }

  // The addresses of PEEK, USR and POKE, CLEAR and the numbers of a
  // reachable statement.
  void ScanAddresses(const Node& node) {
    const std::vector<Item>& items = node.items;
    if (node.span.keyword == tk::kRem) return;
    std::vector<bool> moved(items.size(), false);
    if (node.span.keyword == tk::kPoke) {
      const auto parts = SplitArguments(items, 1, items.size());
      NoteAddress(node, parts[0].first, parts[0].second, moved);
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
      const bool peek = IsKeyword(items[k], tk::kPeek);
      const bool usr = IsKeyword(items[k], tk::kUsr);
      if (!peek && !usr) continue;
      const std::size_t end = PrimaryEnd(items, k + 1, items.size());
      if (peek) {
        NoteAddress(node, k + 1, end, moved);
        continue;
      }
      if (basic::IsStringPrimary(items, k + 1, end)) continue;  // the address of a UDG
      std::vector<uint16_t> addresses;
      if (AddressesOf(items, k + 1, end, &addresses)) {
        for (uint16_t a : addresses) result_.addresses.push_back({a, NodeIndex(node)});
      } else {
        // Code at an address not known: it may not lie in the BASIC area
        // (the numbers are checked as for a computed PEEK or POKE), and what
        // it may read of the tape is checked with the files left over.
        result_.computed_address = true;
      }
    }
    for (std::size_t k = 0; k < items.size(); ++k) {
      if (moved[k]) continue;
      if (items[k].kind == Item::kNumber)
        result_.numbers.push_back({items[k].number, NodeIndex(node)});
      if (items[k].kind == Item::kString && k > 0 && IsKeyword(items[k - 1], tk::kVal)) {
        const Value value = Evaluate(items, k - 1, k + 1);
        if (value.kind == Value::kNumber)
          result_.numbers.push_back({value.number, NodeIndex(node)});
      }
    }
    std::vector<uint16_t> clears;
    if (node.span.keyword == tk::kClear && AddressesOf(items, 1, items.size(), &clears)) {
      for (uint16_t c : clears) result_.clear_values.push_back({c, NodeIndex(node)});
    }
  }

  int NodeIndex(const Node& node) const { return static_cast<int>(&node - result_.nodes.data()); }

  // A LOAD: its kind and arguments, or the reason it cannot be mapped.
  void ReadLoad(int i) {
    const Node& node = result_.nodes[static_cast<std::size_t>(i)];
    const std::vector<Item>& items = node.items;
    if (items.size() < 2 ||
        (items[1].kind != Item::kString &&
         (IsByte(items[1], '*') || IsByte(items[1], '!') || IsByte(items[1], '#')))) {
      Refuse(Reason::kNotTapeLoad, i);
      return;
    }
    // The name: a string, or an expression whose variables' constants give
    // it one value.
    std::size_t rest = 1;
    while (rest < items.size() && !IsKeyword(items[rest], tk::kCode) &&
           !IsKeyword(items[rest], tk::kScreen) && !IsKeyword(items[rest], tk::kData)) {
      ++rest;
    }
    TapeLoad load;
    load.node = i;
    if (rest == 2 && items[1].kind == Item::kString) {
      load.name = items[1].text;
    } else {
      const std::vector<Value> names = ValuesWith(items, 1, rest);
      if (names.size() != 1 || names[0].kind != Value::kString) {
        Refuse(items[1].kind == Item::kString ? Reason::kNotTapeLoad : Reason::kComputedName, i);
        return;
      }
      load.name = names[0].text;
    }
    if (rest == items.size()) {
      load.kind = LoadKind::kProgram;
    } else if (IsKeyword(items[rest], tk::kScreen) && rest + 1 == items.size()) {
      load.kind = LoadKind::kScreen;
    } else if (IsKeyword(items[rest], tk::kCode)) {
      load.kind = LoadKind::kCode;
      if (rest + 1 < items.size()) {
        const auto parts = SplitArguments(items, rest + 1, items.size());
        if (parts.size() > 2) {
          Refuse(Reason::kNotTapeLoad, i);
          return;
        }
        for (std::size_t p = 0; p < parts.size(); ++p) {
          uint16_t number = 0;
          if (!OneAddress(items, parts[p].first, parts[p].second, &number)) {
            Refuse(Reason::kComputedAddress, i);
            return;
          }
          if (p == 0) {
            load.has_address = true;
            load.address = number;
          } else {
            load.has_length = true;
            load.length = number;
          }
        }
      }
    } else if (IsKeyword(items[rest], tk::kData) && ReadArray(items, rest + 1, &load)) {
      // the array's name is read
    } else {
      Refuse(Reason::kNotTapeLoad, i);
      return;
    }
    result_.nodes[static_cast<std::size_t>(i)].load = static_cast<int>(result_.loads.size());
    result_.loads.push_back(load);
  }

  // DATA a() or DATA a$(): a letter, '$' perhaps, then "()".
  static bool ReadArray(const std::vector<Item>& items, std::size_t at, TapeLoad* load) {
    if (at >= items.size() || items[at].kind != Item::kByte) return false;
    const uint8_t letter = Lower(items[at].byte);
    if (letter < 'a' || letter > 'z') return false;
    load->array.push_back(letter);
    ++at;
    load->kind = LoadKind::kNumberArray;
    if (at < items.size() && IsByte(items[at], '$')) {
      load->array.push_back('$');
      load->kind = LoadKind::kCharArray;
      ++at;
    }
    return at + 2 == items.size() && IsByte(items[at], '(') && IsByte(items[at + 1], ')');
  }

  // RANDOMIZE USR 15619 with a REM after it in its line: TR-DOS reads the
  // command in the REM's text.
  bool IsTrdosCommand(std::size_t i) const {
    const Node& node = result_.nodes[i];
    const std::vector<Item>& items = node.items;
    if (!trdos::EntersTrdos(items) || i + 1 >= result_.nodes.size()) return false;
    const Node& next = result_.nodes[i + 1];
    return next.line == node.line && next.span.keyword == tk::kRem;
  }

  void Classify() {
    for (std::size_t i = 0; i < result_.nodes.size(); ++i) {
      if (!result_.reachable[i]) continue;
      const Node& node = result_.nodes[i];
      const uint8_t keyword = node.span.keyword;
      const Jump jump = JumpOf(keyword);
      if (jump != Jump::kNone && jump != Jump::kContinue) {
        const Value target = Argument(node);
        std::vector<uint16_t> targets;
        if (TargetsOf(node, &targets) || (jump == Jump::kGoTo && ListTargetsOf(node, &targets))) {
          result_.jump_targets.insert(result_.jump_targets.end(), targets.begin(), targets.end());
        } else if (target.kind != Value::kNone) {
          result_.computed_target = true;
        }
        if (jump == Jump::kRun && target.kind == Value::kNone) result_.runs_from_start = true;
      }
      ScanAddresses(node);
      NoteVariables(node);
      if (IsTrdosCommand(i)) result_.trdos_commands = true;
      if (keyword == tk::kMerge || keyword == tk::kVerify) {
        Refuse(Reason::kMergeOrVerify, static_cast<int>(i));
      }
      if (keyword == tk::kLoad) ReadLoad(static_cast<int>(i));
      // NEXT and RETURN come back by the line's number, to the first line
      // of that number.
      if ((keyword == tk::kFor || keyword == tk::kGoSub) &&
          RepeatsNumber(static_cast<std::size_t>(node.line))) {
        Refuse(Reason::kRepeatedNumber, static_cast<int>(i));
      }
    }
  }

  bool Reaches(int from, int to) const {
    return ReachableFrom(successors_[static_cast<std::size_t>(from)],
                         kEnd)[static_cast<std::size_t>(to)];
  }

  void CheckLoads() {
    std::vector<TapeLoad>& loads = result_.loads;
    if (loads.empty()) return;
    if (result_.computed_jump) {
      Refuse(Reason::kComputedJump, computed_.front());
      return;
    }
    const std::size_t count = loads.size();
    // reach[a][b]: load b can be reached after load a
    std::vector<std::vector<bool>> reach(count, std::vector<bool>(count, false));
    for (std::size_t a = 0; a < count; ++a) {
      const std::vector<bool> after =
          ReachableFrom(successors_[static_cast<std::size_t>(loads[a].node)], kEnd);
      for (std::size_t b = 0; b < count; ++b) {
        reach[a][b] = after[static_cast<std::size_t>(loads[b].node)];
      }
      if (reach[a][a]) Refuse(Reason::kLoadInLoop, loads[a].node);
    }
    if (result_.refusal.reason != Reason::kNone) return;
    for (std::size_t b = 0; b < count; ++b) {
      int latest = -1;
      for (std::size_t a = 0; a < count; ++a) {
        if (a == b || !reach[a][b]) continue;
        // every way to b passes a first, or which file b reads is not fixed
        if (ReachableFrom({entry_}, loads[a].node)[static_cast<std::size_t>(loads[b].node)]) {
          Refuse(Reason::kLoadOrder, loads[b].node);
          return;
        }
        if (latest < 0 || reach[static_cast<std::size_t>(latest)][a]) latest = static_cast<int>(a);
      }
      loads[b].previous = latest;
    }
  }

  const basic::Program& program_;
  uint16_t autostart_;
  basic::Constants constants_;
  Analysis result_;
  std::vector<int> first_of_line_;
  std::vector<std::vector<int>> successors_;
  std::vector<bool> calls_;  // by node: a GO SUB, its last successor the return edge
  std::vector<int> computed_;
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> variables_;  // name, bytes
  std::vector<bool> falls_into_;  // by line: a statement of the line before falls into it
  int entry_ = kEnd;
};

}  // namespace

Analysis AnalyseProgram(const basic::Program& program, uint16_t autostart) {
  return Analyser(program, autostart).Run();
}

}  // namespace trdboot
