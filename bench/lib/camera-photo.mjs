// A photo made in a page of the benchmark's browser: gradients, shapes and
// fine noise, so that its JPEG weighs what a camera's would (a few MB).

// The JPEG of a `width` × `height` photo (quality 0.9), as a Buffer.
export async function cameraLikeJpeg(page, width, height) {
  const base64 = await page.evaluate(
    async ([width, height]) => {
      const canvas = new OffscreenCanvas(width, height);
      const context = canvas.getContext("2d");
      const sky = context.createLinearGradient(0, 0, width, height);
      sky.addColorStop(0, "#4a7fb5");
      sky.addColorStop(1, "#e3b27a");
      context.fillStyle = sky;
      context.fillRect(0, 0, width, height);
      for (let i = 0; i < 400; i += 1) {
        context.fillStyle = `hsl(${(i * 47) % 360} 50% ${30 + (i % 40)}%)`;
        context.beginPath();
        context.arc((i * 733) % width, (i * 397) % height, 20 + (i % 90), 0, 2 * Math.PI);
        context.fill();
      }
      const noise = context.createImageData(width, height);
      let seed = 1;
      for (let i = 0; i < noise.data.length; i += 4) {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        const grain = seed & 31;
        noise.data[i] = noise.data[i + 1] = noise.data[i + 2] = grain;
        noise.data[i + 3] = 40;
      }
      const grain = new OffscreenCanvas(width, height);
      grain.getContext("2d").putImageData(noise, 0, 0);
      context.drawImage(grain, 0, 0);
      const blob = await canvas.convertToBlob({ type: "image/jpeg", quality: 0.9 });
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = "";
      for (let start = 0; start < bytes.length; start += 8192) text += String.fromCharCode(...bytes.subarray(start, start + 8192));
      return btoa(text);
    },
    [width, height],
  );
  return Buffer.from(base64, "base64");
}
