// The measurement behind the choice of JIT library (docs/performance.md, Compiled expressions):
// the same programs compiled by the module's xbyak compiler and by LLVM's ORC JIT (LLVM 14, IR of
// the same vectors of doubles, compiled for this processor), each run through the module's row
// driver over 1920x1080 planes, and checked against the plain kernel. Built only with
// -DPELLIX_JIT_CHOICE=ON (it links LLVM); run build/pellix_jit_choice.
#include <llvm/ExecutionEngine/Orc/LLJIT.h>
#include <llvm/IR/IRBuilder.h>
#include <llvm/IR/Intrinsics.h>
#include <llvm/IR/Verifier.h>
#include <llvm/Support/TargetSelect.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "filters/expr/expr_kernels.h"

namespace {

using namespace Pellix;
using Clock = std::chrono::steady_clock;

// Eight doubles fill a 512-bit vector, and a 1920-sample row divides into 240 such steps with no
// remainder.
constexpr int kWidth = 1920, kHeight = 1080, kLanes = 8;

// Converts to a double count, so fractions of a microsecond are kept.
double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The row kernel of a program as LLVM IR: eight samples a step, in doubles, every word as its
// IEEE operation and the result rounded and clamped as sampleOf does it.
class IrKernel {
public:
    // Emits the whole function while constructing: the entry block loads the row's arguments once,
    // the loop block holds the program's words and the store, and done returns. The program is
    // walked here at build time, so the generated code contains no dispatch on operations.
    IrKernel(llvm::LLVMContext& context, llvm::Module& module, const ExprProgram& p, const std::string& name)
        : b(context), m(module), program(p) {
        using namespace llvm;
        i8 = b.getInt8Ty();
        i64 = b.getInt64Ty();
        f64 = b.getDoubleTy();
        vec = FixedVectorType::get(f64, kLanes);
        auto* type = FunctionType::get(b.getVoidTy(), {b.getInt8PtrTy()}, false);
        function = Function::Create(type, Function::ExternalLinkage, name, m);
        auto* entry = BasicBlock::Create(context, "entry", function);
        auto* loop = BasicBlock::Create(context, "loop", function);
        auto* done = BasicBlock::Create(context, "done", function);
        b.SetInsertPoint(entry);
        Value* args = function->getArg(0);
        streams = field(args, offsetof(ExprRowArgs, streams), PointerType::getUnqual(b.getInt8PtrTy()));
        dst = field(args, offsetof(ExprRowArgs, dst), b.getInt8PtrTy());
        Value* count = field(args, offsetof(ExprRowArgs, count), i64);
        b.CreateBr(loop);
        b.SetInsertPoint(loop);
        // The sample offset of the current step: 0 when coming from entry, the previous offset
        // plus 8 when coming from the loop itself.
        index = b.CreatePHI(i64, 2);
        index->addIncoming(b.getInt64(0), entry);
        std::vector<Value*> stack;
        for (const ExprInstr& in : program.code) step(in, stack);
        store(stack.back());
        Value* next = b.CreateAdd(index, b.getInt64(kLanes));
        index->addIncoming(next, loop);
        // The test is at the bottom, so the body runs at least once and the count is in effect
        // rounded up to a multiple of 8: a count of 12 would write 16 samples.
        b.CreateCondBr(b.CreateICmpULT(next, count), loop, done);
        b.SetInsertPoint(done);
        b.CreateRetVoid();
    }

    bool supported = true;  // false when the program has a word this prototype does not build

private:
    llvm::IRBuilder<> b;
    llvm::Module& m;
    // A reference, read only while the constructor emits code; the finished function has the
    // constants built in.
    const ExprProgram& program;
    llvm::Type *i8, *i64, *f64;
    llvm::FixedVectorType* vec;
    llvm::Function* function;
    llvm::Value *streams, *dst;
    llvm::PHINode* index;

    // Addresses the member by its byte offset from offsetof, so the IR follows the C++ layout of
    // ExprRowArgs without describing that struct to LLVM.
    llvm::Value* field(llvm::Value* args, size_t offset, llvm::Type* type) {
        llvm::Value* at = b.CreateGEP(i8, args, b.getInt64(offset));
        return b.CreateLoad(type, b.CreateBitCast(at, llvm::PointerType::getUnqual(type)));
    }
    llvm::Value* splat(double v) { return llvm::ConstantVector::getSplat(llvm::ElementCount::getFixed(kLanes), llvm::ConstantFP::get(f64, v)); }
    llvm::Value* choose(llvm::Value* condition, llvm::Value* a, llvm::Value* c) { return b.CreateSelect(condition, a, c); }

    // Translates one postfix word. The stack holds IR values rather than numbers and exists only
    // while building. For "x y + 2 /" two loads are pushed, Add replaces them with their sum, 2 is
    // pushed, and Div leaves the single value that store() takes.
    void step(const ExprInstr& in, std::vector<llvm::Value*>& s) {
        using namespace llvm;
        auto pop = [&s] {
            Value* v = s.back();
            s.pop_back();
            return v;
        };
        switch (in.op) {
            case ExprOp::Value: s.push_back(splat(in.value)); return;
            case ExprOp::Load: {
                Value* row = b.CreateLoad(b.getInt8PtrTy(), b.CreateGEP(b.getInt8PtrTy(), streams, b.getInt64(in.index)));
                // One sample is one byte here, so index + dx is directly a byte offset. A nonzero
                // dx breaks any alignment of the row, hence the load with alignment 1.
                Value* at = b.CreateGEP(i8, row, b.CreateAdd(index, b.getInt64(in.dx)));
                auto* bytes = FixedVectorType::get(i8, kLanes);
                Value* samples = b.CreateAlignedLoad(bytes, b.CreateBitCast(at, PointerType::getUnqual(bytes)), MaybeAlign(1));
                s.push_back(b.CreateUIToFP(samples, vec));
                return;
            }
            default: break;
        }
        // Operands come off in reverse order, the last one written being on top. For "x 128 > 255
        // 0 ?" c is 0, y is 255 and x is the result of the comparison.
        Value* c = in.arity > 2 ? pop() : nullptr;
        Value* y = in.arity > 1 ? pop() : nullptr;
        Value* x = pop();
        switch (in.op) {
            case ExprOp::Add: s.push_back(b.CreateFAdd(x, y)); return;
            case ExprOp::Sub: s.push_back(b.CreateFSub(x, y)); return;
            case ExprOp::Mul: s.push_back(b.CreateFMul(x, y)); return;
            case ExprOp::Div: s.push_back(b.CreateFDiv(x, y)); return;
            case ExprOp::Abs: s.push_back(b.CreateUnaryIntrinsic(Intrinsic::fabs, x)); return;
            case ExprOp::Min:
            case ExprOp::Max: {
                // Ordered comparisons are false when either side is NaN, so a NaN in x falls
                // through to y, and the inner choice takes x when y is NaN. The result is NaN only
                // if both are.
                Value* pick = in.op == ExprOp::Min ? b.CreateFCmpOLT(x, y) : b.CreateFCmpOGT(x, y);
                s.push_back(choose(pick, x, choose(b.CreateFCmpUNO(y, y), x, y)));
                return;
            }
            // False is -1, not 0, which Select still reads as false because it tests for greater
            // than 0.
            case ExprOp::Gt: s.push_back(choose(b.CreateFCmpOGT(x, y), splat(1), splat(-1))); return;
            case ExprOp::Select: s.push_back(choose(b.CreateFCmpOGT(x, splat(0)), y, c)); return;
            default:
                supported = false;
                // Pushes a placeholder so that the stack keeps its depth and the remaining words
                // and the store can still be built. The caller sees supported as false and
                // discards the kernel.
                s.push_back(x);
                return;
        }
    }

    void store(llvm::Value* v) {
        using namespace llvm;
        // The ordered comparison also turns NaN into 0. Both clamps must precede the conversion,
        // since FPToUI has no defined result for values outside the integer's range.
        Value* t = choose(b.CreateFCmpOGT(v, splat(0)), v, splat(0));
        t = choose(b.CreateFCmpOLT(t, splat(program.maxValue())), t, splat(program.maxValue()));
        // The conversion truncates, so adding a half rounds to nearest with halves going up: 127.5
        // becomes 128. The top value 255 becomes 255.5 and still ends as 255.
        t = b.CreateFAdd(t, splat(0.5));
        Value* bytes = b.CreateTrunc(b.CreateFPToUI(t, FixedVectorType::get(b.getInt32Ty(), kLanes)),
                                     FixedVectorType::get(i8, kLanes));
        Value* at = b.CreateGEP(i8, dst, index);
        b.CreateAlignedStore(bytes, b.CreateBitCast(at, PointerType::getUnqual(bytes->getType())), MaybeAlign(1));
    }
};

// Three random clips and one output shared by every run. The inputs hold raw pointers into the
// clips' vectors, so those vectors must not be resized afterwards, and a copied Planes would still
// point into the original.
struct Planes {
    std::vector<uint8_t> clips[3], out;
    ExprInputs inputs;
    Planes() {
        std::mt19937 rng(5);
        for (int c = 0; c < 3; ++c) {
            clips[c].resize(size_t(kWidth) * kHeight);
            for (uint8_t& s : clips[c]) s = static_cast<uint8_t>(rng());
            inputs.planes[c] = clips[c].data();
            inputs.pitches[c] = kWidth;
        }
        inputs.planeWidth = kWidth;
        inputs.planeHeight = kHeight;
        out.resize(size_t(kWidth) * kHeight);
    }
};

// The best of `rounds` runs of the kernel over the plane, in microseconds.
double runTime(ExprRowKernel kernel, const ExprProgram& program, Planes& planes, int rounds = 30) {
    // Starts above any real time, so the first round always replaces it. The minimum is kept
    // because interruptions can only lengthen a run.
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        runExprPlane(kernel, program, planes.out.data(), kWidth, planes.inputs, 0, 0, kWidth, kHeight, 0);
        best = std::min(best, microseconds(Clock::now() - start));
    }
    return best;
}

// Returns a copy, because the next run of any kernel overwrites the shared output.
std::vector<uint8_t> outputOf(ExprRowKernel kernel, const ExprProgram& program, Planes& planes) {
    runExprPlane(kernel, program, planes.out.data(), kWidth, planes.inputs, 0, 0, kWidth, kHeight, 0);
    return planes.out;
}

}  // namespace

int main() {
    // The native target and its assembly printer have to be registered before LLJIT is created, or
    // it finds no target to generate code for.
    llvm::InitializeNativeTarget();
    llvm::InitializeNativeTargetAsmPrinter();
    auto jit = llvm::orc::LLJITBuilder().create();
    if (!jit) {
        std::fprintf(stderr, "no LLJIT: %s\n", llvm::toString(jit.takeError()).c_str());
        return 1;
    }
    const std::pair<const char*, const char*> expressions[] = {
        {"mean", "x y + 2 /"},
        {"three_clips", "x y + z - abs"},
        {"long", "x y - abs 2 * z + x y + 2 / - abs x z max y min + x 128 > 255 0 ? + 0.5 * y 16 - 219 / 255 * + 3 /"},
    };
    Planes planes;
    // Numbers the symbols across all expressions and rounds. Every module goes into the same JIT,
    // which refuses a second definition of a name.
    int serial = 0;
    std::printf("%-12s %-22s %14s %12s %s\n", "expression", "compiler", "compile (us)", "run (us)", "bytes");
    for (const auto& [name, text] : expressions) {
        const ExprProgram program = parseExpr(text, 3, 8).program;
        // The plain kernel's output is the reference that each compiled kernel must match byte for
        // byte.
        const std::vector<uint8_t> expected = outputOf(&exprRowPlain, program, planes);

        // xbyak: the module's compiler, on doubles as the IR is, and as the module runs it.
        for (bool integers : {false, true}) {
            constexpr int kCompiles = 200;
            std::shared_ptr<const CompiledExpr> code;
            const auto start = Clock::now();
            // Compiles the same program 200 times and reports the mean; only the last result is
            // kept and run.
            for (int i = 0; i < kCompiles; ++i) code = compileExpr(program, ExprIsa::Avx512, nullptr, integers);
            const double compile = microseconds(Clock::now() - start) / kCompiles;
            // The request for integers was not met, so this row would only repeat the one for
            // doubles.
            if (integers && !code->onIntegers()) continue;  // no integer form for this one
            const bool same = outputOf(code->kernel(), program, planes) == expected;
            std::printf("%-12s %-22s %14.1f %12.0f %s\n", name,
                        code->onIntegers() ? "xbyak (integer lanes)" : "xbyak (doubles)", compile,
                        runTime(code->kernel(), program, planes), same ? "equal" : "DIFFERENT");
        }

        // LLVM: a module per compilation, as each expression would be.
        constexpr int kCompiles = 20;
        ExprRowKernel kernel = nullptr;
        double compile = 0;
        bool supported = true;
        for (int i = 0; i < kCompiles; ++i) {
            // The clock covers the context, the IR, its verification and the lookup, so the figure
            // is the full cost from program to callable address.
            const auto start = Clock::now();
            auto context = std::make_unique<llvm::LLVMContext>();
            auto module = std::make_unique<llvm::Module>("expr", *context);
            // Set before any IR is built; LLJIT reports an error for a module whose layout
            // conflicts with its own.
            module->setDataLayout((*jit)->getDataLayout());
            const std::string symbol = "expr" + std::to_string(serial++);
            IrKernel ir(*context, *module, program, symbol);
            supported = ir.supported;
            // verifyModule returns true when the module is broken, after printing the reason.
            if (llvm::verifyModule(*module, &llvm::errs())) return 1;
            // Hands the module and its context over to the JIT, so supported is read from the
            // builder before this point.
            if (auto error = (*jit)->addIRModule(llvm::orc::ThreadSafeModule(std::move(module), std::move(context)))) {
                std::fprintf(stderr, "%s\n", llvm::toString(std::move(error)).c_str());
                return 1;
            }
            // Adding a module does not compile it; the lookup of its symbol does, which is why it
            // belongs inside the timed span.
            auto address = (*jit)->lookup(symbol);
            if (!address) {
                std::fprintf(stderr, "%s\n", llvm::toString(address.takeError()).c_str());
                return 1;
            }
            // The address stays valid as long as the JIT object lives, here until main returns.
            kernel = reinterpret_cast<ExprRowKernel>(address->getAddress());
            compile += microseconds(Clock::now() - start);
        }
        // The code then contains a placeholder operand, so neither its output nor its time would
        // mean anything, and the row is left out.
        if (!supported) continue;
        const bool same = outputOf(kernel, program, planes) == expected;
        std::printf("%-12s %-22s %14.1f %12.0f %s\n", name, "LLVM ORC (doubles)", compile / kCompiles,
                    runTime(kernel, program, planes), same ? "equal" : "DIFFERENT");
    }
    // Best of 30, as runTime measures the kernels, over 2,073,600 bytes, to show how much of a
    // kernel's time is moving memory.
    const double memcpyTime = [&] {
        double best = 1e30;
        for (int r = 0; r < 30; ++r) {
            const auto start = Clock::now();
            std::memcpy(planes.out.data(), planes.clips[0].data(), planes.out.size());
            best = std::min(best, microseconds(Clock::now() - start));
        }
        return best;
    }();
    std::printf("memcpy of one plane: %.0f us\n", memcpyTime);
    return 0;
}
