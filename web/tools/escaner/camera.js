// The camera: opens a stream into the preview when asked, hands over a frame
// as a JPEG photo on "Capturar hoja", and stops every track on closing.

const TEXT = {
  noCamera: "No se pudo abrir la cámara. Puedes añadir fotos guardadas en el ordenador.",
};

const CAPTURE_QUALITY = 0.92;

function stopTracks(media) {
  for (const track of media.getTracks()) track.stop();
}

// `elements`: the open button, the box around the preview, the video, the
// capture and close buttons. `isBusy()` says whether the page is locked,
// `onPhoto(blob)` takes a captured frame, `report(text)` shows a failure.
function createCamera({ open, box, preview, capture, close }, { signal, isBusy, onPhoto, report }) {
  let stream = null;
  // Counts closings: a stream granted after the camera was closed (or the
  // page left) while the browser was asking is stopped at once.
  let generation = 0;

  async function openCamera() {
    if (stream) return;
    const asked = generation;
    open.disabled = true;
    try {
      const granted = await navigator.mediaDevices.getUserMedia({ video: true, audio: false });
      if (asked !== generation || stream) {
        // Closed or left meanwhile (or opened twice): nobody will show this one.
        stopTracks(granted);
        return;
      }
      stream = granted;
      preview.srcObject = granted;
      box.hidden = false;
    } catch {
      report(TEXT.noCamera);
    } finally {
      open.disabled = isBusy();
    }
  }

  function closeCamera() {
    generation++;
    if (stream) stopTracks(stream);
    stream = null;
    preview.srcObject = null;
    box.hidden = true;
  }

  async function captureFrame() {
    if (!preview.videoWidth) return;
    const frame = document.createElement("canvas");
    frame.width = preview.videoWidth;
    frame.height = preview.videoHeight;
    frame.getContext("2d").drawImage(preview, 0, 0, frame.width, frame.height);
    const photo = await new Promise((resolve) => frame.toBlob(resolve, "image/jpeg", CAPTURE_QUALITY));
    if (photo) await onPhoto(photo);
  }

  open.addEventListener("click", openCamera, { signal });
  capture.addEventListener("click", captureFrame, { signal });
  close.addEventListener("click", closeCamera, { signal });
  return { close: closeCamera };
}

export { createCamera };
