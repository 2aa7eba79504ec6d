import { BrowserRouter, Route, Routes } from 'react-router-dom';
import { useDocumentDragCancel } from './guard/dragCancel';
import { KeyFilePage } from './pages/KeyFilePage';
import { MnemonicPage } from './pages/MnemonicPage';
import { SignedPage } from './pages/SignedPage';
import { SigningPage } from './pages/SigningPage';
import { SuccessPage } from './pages/SuccessPage';
import { VerifiedPage } from './pages/VerifiedPage';
import { WelcomePage } from './pages/WelcomePage';
import { PracticeBand } from './practice/PracticeBand';
import { useTopOnNewPage } from './routing/useTopOnNewPage';
import { RecoveryProvider } from './state/RecoveryContext';

/**
 * Router options: navigation stays a plain (non-transition) update, so leaving step 4
 * for the success page lands in the same render as the end of the run.
 */
export const ROUTER_FUTURE = { v7_startTransition: false, v7_relativeSplatPath: true } as const;

/**
 * The drill's band (during a drill) over the route table; any other path shows nothing
 * but the page background. Each new page opens at its top.
 */
export function AppRoutes() {
  useTopOnNewPage();
  return (
    <>
      <PracticeBand />
      <Routes>
        <Route path="/" element={<WelcomePage />} />
        {/* Keys keep the three mnemonic steps apart, so each starts from its own stored text. */}
        <Route path="/shard1" element={<MnemonicPage key="shard1" step={1} />} />
        <Route path="/shard2" element={<MnemonicPage key="shard2" step={2} />} />
        <Route path="/shard3" element={<MnemonicPage key="shard3" step={3} />} />
        <Route path="/shard4" element={<KeyFilePage />} />
        <Route path="/success" element={<SuccessPage />} />
        <Route path="/verified" element={<VerifiedPage />} />
        <Route path="/sign" element={<SigningPage />} />
        <Route path="/signed" element={<SignedPage />} />
        <Route path="*" element={null} />
      </Routes>
    </>
  );
}

/** The whole wizard: shared state, browser history routing and document-wide drag cancelling. */
export function App() {
  useDocumentDragCancel();
  return (
    <RecoveryProvider>
      <BrowserRouter future={ROUTER_FUTURE}>
        <AppRoutes />
      </BrowserRouter>
    </RecoveryProvider>
  );
}
