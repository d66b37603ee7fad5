#pragma once
// The tree the parser builds and the evaluator walks. Names are kept in lower case (the language
// ignores case); `spelling` keeps what the script wrote, for error texts.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "script/vbscript/operators.h"
#include "script/vbscript/value.h"

namespace lf::script::vbscript {

enum class ExprKind {
  kLiteral,  // value
  kName,     // a variable, constant or procedure called without arguments
  kCall,     // target(args): a call or an array element; target is a kName or kMember
  kMember,   // target.name
  kNegate,   // -target
  kNot,      // Not target
  kBinary,   // target op right
  kMissing,  // an argument left out: MsgBox "x", , "title"
};

struct Expr {
  ExprKind kind = ExprKind::kLiteral;
  int line = 0;
  Value value;
  std::string name;
  std::string spelling;
  BinaryOp op = BinaryOp::kAdd;
  std::unique_ptr<Expr> target;
  std::unique_ptr<Expr> right;
  std::vector<std::unique_ptr<Expr>> args;
  bool parenthesized = false;  // in parentheses of its own: an argument passed by value
  int depth = 1;               // of the tree below and including this node
};
using ExprPtr = std::unique_ptr<Expr>;

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

enum class StmtKind {
  kAssign,   // target = value
  kCall,     // target (a kName, kMember or kCall)
  kDim,      // declarators
  kReDim,    // declarators, preserve
  kConst,    // declarators with values
  kIf,       // conditions[i] -> blocks[i], else
  kSelect,   // value; caseValues[i] -> blocks[i], else
  kFor,      // variable = value To limit Step step
  kForEach,  // variable In value
  kDo,       // Do/Loop with condition before or after, While or Until; While/Wend
  kExit,     // exitKind
  kOnError,  // resumeNext
  kErase,    // variable
  kOption,   // Option Explicit (handled by the parser)
};

enum class ExitKind { kDo, kFor, kFunction, kSub };

struct Declarator {
  std::string name;
  std::string spelling;
  bool isArray = false;         // written with parentheses
  std::vector<ExprPtr> bounds;  // the upper bounds, empty for a dynamic array
  ExprPtr value;                // Const
};

struct Stmt {
  StmtKind kind = StmtKind::kCall;
  int line = 0;
  ExprPtr target;
  ExprPtr value;
  ExprPtr limit;
  ExprPtr step;
  std::string variable;
  std::vector<Declarator> declarators;
  bool preserve = false;
  std::vector<ExprPtr> conditions;
  std::vector<std::vector<ExprPtr>> caseValues;
  std::vector<Block> blocks;
  Block elseBlock;
  bool hasElse = false;
  bool testFirst = true;  // Do While ... Loop against Do ... Loop While
  bool until = false;
  ExitKind exitKind = ExitKind::kDo;
  bool resumeNext = false;
};

struct Parameter {
  std::string name;
  bool byRef = true;
};

struct Procedure {
  std::string name;
  std::string spelling;
  bool isFunction = false;
  std::vector<Parameter> parameters;
  Block body;
  int line = 0;
};

struct Program {
  Block global;
  std::map<std::string, Procedure> procedures;
  bool optionExplicit = false;
};

}  // namespace lf::script::vbscript
